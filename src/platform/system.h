#pragma once
// Facts of the operating system that Qt Core does not give.

namespace larendo::platform {

// The program runs with the rights of the system's administrator account
// (root); an embedded browser refuses its sandbox then.
bool runningAsRoot();

} // namespace larendo::platform
