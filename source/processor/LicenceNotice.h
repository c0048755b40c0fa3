#pragma once

namespace orvo
{
// The lines that follow a program's name and version in its --version text.
inline constexpr const char* licenceNotice =
    "Copyright (C) 2026 Kworbix Audio\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
} // namespace orvo
