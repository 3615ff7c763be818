// The English captions the main window shows over its Chinese design captions.
#pragma once

namespace ncferry::app {

class TForm1;

// Sets the ten captions, in a fixed order; the texts are the same on every call.
void ApplyCaptions(TForm1& form);

}  // namespace ncferry::app
