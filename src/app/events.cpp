#include "app/events.h"

#include "app/form1.h"
#include "app/form2.h"
#include "devices/gui/form3.h"

namespace ncferry::app {

void WireForm1(TForm1& f) {
    f.CB1->OnChange = [&f] { f.CB1Change(); };
    f.CB2->OnChange = [&f] { f.CB2Change(); };
    f.CB3->OnChange = [&f] { f.FormCreate(f.CB3); };
    f.CB4->OnChange = [&f] { f.FormCreate(f.CB4); };

    f.BitBtn1->OnClick = [&f] { f.Close(); };
    f.BitBtn4->OnClick = [&f] { f.BitBtn4Click(); };
    f.BitBtn7->OnClick = [&f] { f.BitBtn7Click(); };
    f.BitBtn8->OnClick = [&f] { f.BitBtn8Click(); };
    f.BitBtn10->OnClick = [&f] { f.BitBtn10Click(); };
    f.Button2->OnClick = [&f] { f.Button2Click(); };
    f.Button3->OnClick = [&f] { f.Button3Click(); };
    f.BitBtn2->OnClick = [&f] { f.BitBtn2Click(); };
    f.BitBtn3->OnClick = [&f] { f.BitBtn3Click(); };
    f.BitBtn5->OnClick = [&f] { f.BitBtn5Click(); };
    f.BitBtn6->OnClick = [&f] { f.BitBtn6Click(); };
    f.BitBtn9->OnClick = [&f] { f.BitBtn9Click(); };
    f.BitBtn11->OnClick = [&f] { f.BitBtn11Click(); };
    f.BitBtn12->OnClick = [&f] { f.BitBtn12Click(); };
    // A radio button's click handler runs when it becomes checked, by the user or from code,
    // and not when it is clicked while checked already.
    f.RB1->OnClick = [&f] { f.RB1Click(); };
    f.RB2->OnClick = [&f] { f.RB2Click(); };

    f.ListView1->OnClick = [&f] { f.ListView1Click(); };
    f.ListView1->OnDblClick = [&f] { f.ListView1DblClick(); };
    f.ListView2->OnDblClick = [&f] { f.ListView2DblClick(); };
    // A right click on either list opens PopupMenu1.
    f.ListView1->SetPopupMenu(&f.PopupMenu1);
    f.ListView2->SetPopupMenu(&f.PopupMenu1);

    f.N1->OnClick = [&f] { f.BitBtn7Click(); };
    f.N2->OnClick = [&f] { f.BitBtn8Click(); };
    f.N4->OnClick = [&f] { f.ListView1DblClick(); };
    f.N5->OnClick = [&f] { f.N5Click(); };
    f.NC1->OnClick = [&f] { f.NC1Click(); };
    f.N7->OnClick = [&f] { f.N7Click(); };
}

void WireForm2(TForm2& f) {
    f.BitBtn1->OnClick = [&f] { f.BitBtn1Click(); };
    f.BitBtn2->OnClick = [&f] { f.BitBtn2Click(); };
    f.SpeedButton1->OnClick = [&f] { f.SpeedButton1Click(); };
    f.OnPaint = [&f] { f.FormPaint(); };
}

void WireForm3(TForm3& f) {
    f.BitBtn1->OnClick = [&f] { f.BitBtn1Click(); };
    f.BitBtn2->OnClick = [&f] { f.BitBtn2Click(); };
    f.BitBtn3->OnClick = [&f] { f.BitBtn3Click(); };
    f.BitBtn4->OnClick = [&f] { f.BitBtn4Click(); };
}

}  // namespace ncferry::app
