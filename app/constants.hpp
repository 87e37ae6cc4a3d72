// The program's identity and frame rate.
#pragma once

namespace morrowfen {

inline constexpr const char* APP = "Morrowfen";
// The version is the CMake project's, passed to every translation unit by the build.
inline constexpr const char* VERSION = MORROWFEN_VERSION;
inline constexpr const char* TITLE = "The Morrowfen \u2014 641 Software";
inline constexpr int FPS = 30;

}  // namespace morrowfen
