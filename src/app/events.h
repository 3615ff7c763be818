// Every event of the three windows is bound here, in one place.
#pragma once

namespace ncferry::app {

class TForm1;
class TForm2;
class TForm3;

void WireForm1(TForm1& form);
void WireForm2(TForm2& form);
void WireForm3(TForm3& form);

}  // namespace ncferry::app
