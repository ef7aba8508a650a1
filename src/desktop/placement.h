#pragma once
// Where a top-level window goes on its screen.

class QWidget;

namespace larendo::desktop {

// Places a top-level window in the centre of its screen, frame included, and
// within the screen's available area at any scale: a window larger than that
// area is made as small as its minimum size allows, and one that still does
// not fit keeps its title bar on the screen.
void centreOnScreen(QWidget *window);

// The same, but a window that fits is left where it stands.
void fitOnScreen(QWidget *window);

} // namespace larendo::desktop
