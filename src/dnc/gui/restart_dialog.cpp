/*
 * Builds the two-field input box and ties its buttons to accept and reject, leaving the prompt,
 * the proposed values and any check of the entries to the caller.
 */
#include "dnc/gui/restart_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/gbk_text.h"
#include "dnc/gui/restart_texts.h"

namespace ncferry::dnc {

RestartDialog::RestartDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RestartDialog"));
    setWindowTitle(app::FromUtf8(kRestartCaption));
    Label1 = new QLabel(this);
    // Without wrapping, the prompt breaks only at its own newline, and a long program name widens
    // the dialog.
    Label1->setWordWrap(false);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(app::FromUtf8(kRestartPlungePrompt), this);
    Edit2 = new QLineEdit(this);
    Edit2->setPlaceholderText(app::FromUtf8(kRestartPlungeOwn));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter in either field confirms, as in any input box; Esc cancels.
    BitBtn1->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(Label2, Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Tab goes through the line, the feed, OK and Cancel; each call links one pair, so the chain
    // must be set in this order.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace ncferry::dnc
