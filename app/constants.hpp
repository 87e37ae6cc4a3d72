// The program's identity and frame rate.
#pragma once

namespace morrowfen {

inline constexpr const char* APP = "Morrowfen";
inline constexpr const char* VERSION = "1.0";
inline constexpr const char* TITLE = "The Morrowfen \u2014 641 Software";
inline constexpr int FPS = 30;

}  // namespace morrowfen
