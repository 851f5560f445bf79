// Second process for the shell tests: writes its arguments, argv[0] first,
// one UTF-8 line each, to the file its first argument names ("-" or no
// argument: stdout). "--exit-code=N" anywhere makes it end with N;
// "--wait-for=PATH" makes it wait until that file exists before it ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  FILE* out = stdout;
  if (argc >= 2 && std::strcmp(argv[1], "-") != 0) out = std::fopen(argv[1], "w");
  if (!out) return 100;
  int code = 0;
  const char* waitFor = nullptr;
  for (int i = 0; i < argc; ++i) {
    std::fprintf(out, "%s\n", argv[i]);
    if (std::strncmp(argv[i], "--exit-code=", 12) == 0) code = std::atoi(argv[i] + 12);
    if (std::strncmp(argv[i], "--wait-for=", 11) == 0) waitFor = argv[i] + 11;
  }
  if (out != stdout) std::fclose(out);
  while (waitFor && access(waitFor, F_OK) != 0) usleep(2000);
  return code;
}
