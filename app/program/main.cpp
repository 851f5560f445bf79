// TQ: the program. The application object runs the whole life of the
// program in its InitInstance.
#include "app/startup/program_hooks.h"
#include "app/startup/tq_app.h"
#include "platform/mfc/app_support.h"

int main(int argc, char** argv) {
  AfxSetCommandLine(argc, argv);
  InstallProgramHooks();
  CTQApp app;
  return AfxWinMain();
}
