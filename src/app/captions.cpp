#include "app/captions.h"

#include "app/form1.h"

namespace ncferry::app {

void ApplyCaptions(TForm1& form) {
    form.Label2->SetCaption("NCDeviceID:");
    form.Label3->SetCaption("COM:");
    form.Label4->SetCaption("BaudRate:");
    form.BitBtn10->SetCaption("Save As NC File...");
    form.BitBtn7->SetCaption("ReadNCDeviceDir");
    form.BitBtn8->SetCaption("ReturnNCUpDir");
    form.BitBtn4->SetCaption("SendFileToNC");
    form.Label5->SetCaption("DeviceID");
    form.Label6->SetCaption("To");
    form.BitBtn2->SetCaption("SearchDeviceID");
}

}  // namespace ncferry::app
