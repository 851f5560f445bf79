// Debug settings from the debug table (debug.ini): the debug flag, the
// connection time-out reset value, the double-check flag and the log level.
#pragma once

class CDebugManager {
 public:
  virtual ~CDebugManager() = default;

  // Reads "common", "log_level", "mosa_time_out_reset" and "CA_DOUBLECHECK";
  // an absent or empty value leaves its setting as it is. "log_level" sets
  // the process log's maximum level.
  void LoadDebugSettings();

  bool m_bDebug = false;
  int m_nTimeOutReset = 1;
  bool m_bDoubleCheck = false;
};
