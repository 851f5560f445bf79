// A plug-in module for the loader tests. It exports plain C names, as the
// program's real plug-ins do, and carries embedded resources of its own.

extern "C" {

__attribute__((visibility("default"))) int TQDlg_Init(void* /*parent*/) { return 42; }

__attribute__((visibility("default"))) int SampleModule_Add(int a, int b) { return a + b; }

// Counts calls since the module was loaded; a fresh load starts again at 1.
__attribute__((visibility("default"))) int SampleModule_Touch() {
  static int calls = 0;
  return ++calls;
}

}  // extern "C"
