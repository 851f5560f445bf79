// IP Helper: the machine's network adapters, from getifaddrs.
//
// Adapters are the interfaces with a hardware address, loopback excluded,
// in interface-index order. Each adapter lists its IPv4 addresses; one
// without any lists "0.0.0.0" as Windows does. Gateways, DHCP and WINS
// servers are not known here and read "0.0.0.0".
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232L
#endif

struct IP_ADDRESS_STRING {
  char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  time_t LeaseObtained;
  time_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;
using PULONG = ULONG*;

// ERROR_SUCCESS; ERROR_BUFFER_OVERFLOW with the size needed in *SizePointer
// (also for a null buffer); ERROR_NO_DATA when there is no adapter;
// ERROR_INVALID_PARAMETER for a null size pointer.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer);

namespace platform {

struct AdapterRecord {
  std::string name;
  DWORD index = 0;
  std::vector<BYTE> hardwareAddress;          // at most 8 bytes are kept
  std::vector<std::string> ipv4, ipv4Masks;   // dotted texts, pairwise
};
// Tests replace the machine's interfaces; empty = getifaddrs.
using AdapterSource = std::function<std::vector<AdapterRecord>()>;
void SetAdapterSourceForTests(AdapterSource source);

}  // namespace platform
