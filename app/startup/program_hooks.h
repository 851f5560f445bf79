// The start-up hooks of the real program (as opposed to a test): what the
// program binds that the chain does not reach by itself.
#pragma once

void InstallProgramHooks();
