#pragma once
// What a screen reader is told of a password field's typing: the field's
// stars, never the characters. Qt reports the characters typed, removed or
// replaced in a text change to the accessibility bus as they are, and a
// screen reader echoes them; the field's own text it already keeps back.

namespace larendo::desktop {

// From now on, for every one-line edit that hides its text (the password
// echo modes). Once is enough; again does nothing.
void tellPasswordsAsStars();

} // namespace larendo::desktop
