#ifndef SHELL_LOGO_H
#define SHELL_LOGO_H

// The start-up banner behind the main menu and the three-letter mark of the screens.

namespace ui {
class Session;
}

namespace shell {

// The name of the second marker file of the drive root: with it (and without colour, or
// with "BN") the banner takes its dimmed colours.
inline constexpr const char* kDimMarker = "BNGRIS";

// The banner: a field of solid blocks over rows 4-19, columns 17-63, the letters ZOL in large
// block letters within rows 5-12, columns 28-56 ("ZO" in the first letter colour, "L" in
// the second), a bar of 24 blocks at row 14 from column 28 and the title at (18, 19).
void ZOL_LOGO(ui::Session& s);

// "ZO" at (1, 75) in R/W and "L" at (1, 77) in B/W in colour mode without the marker file
// "BN", else W+/N and W/N.
void LOGOZOL(ui::Session& s);

}  // namespace shell

#endif
