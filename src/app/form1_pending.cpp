// Handlers of the main window whose work belongs to the browser, device search and DNC
// layers. Each moves to its layer's gui/ folder when that work is written; until then the
// controls are in place and do nothing.
#include "app/form1.h"

namespace ncferry::app {

void TForm1::BitBtn4Click() {}
void TForm1::BitBtn7Click() {}
void TForm1::BitBtn8Click() {}
void TForm1::BitBtn10Click() {}
void TForm1::ListView1Click() {}
void TForm1::ListView1DblClick() {}
void TForm1::N5Click() {}
void TForm1::NC1Click() {}
void TForm1::N7Click() {}
void TForm1::BitBtn2Click() {}
void TForm1::ListView2DblClick() {}

}  // namespace ncferry::app
