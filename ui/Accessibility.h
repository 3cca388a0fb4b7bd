#pragma once

namespace dravix {

// Tells Qt's accessibility layer (a screen reader's view of the windows, through AT-SPI on
// Linux and UI Automation on Windows) what the menu's own controls are: a picture that acts as
// a button is a push button that can be pressed, a picture is a graphic, a label is text whose
// name is what it shows. Once per program; every window calls it before making its controls.
void installAccessibility();

}  // namespace dravix
