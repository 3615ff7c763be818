// Every control kind of the window layer, for the forms that use many.
#pragma once

#include "ui/button.h"
#include "ui/canvas.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/list_view.h"
#include "ui/memo.h"
#include "ui/popup_menu.h"
#include "ui/progress_bar.h"
#include "ui/status_bar.h"
#include "ui/timer.h"
#include "ui/value_list.h"
