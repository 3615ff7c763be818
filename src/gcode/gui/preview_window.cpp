/*
 * Builds the preview window, fills it from a program's text and stores its size. ShowProgram
 * interprets the text into one Toolpath, writes its figures and problems into the label and
 * tooltip, then hands the same object to the canvas. The size is read in the constructor and
 * written on closing and on destruction, both through the same settings file.
 */
#include "gcode/gui/preview_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>

namespace ncferry::gcode {

namespace {

// The preview's size, kept in the user's configuration (not beside IpAddr.dat, which the
// window only reads).
QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ncferry"),
                     QStringLiteral("ncferry-gui"));
}

// A value that would round to zero is replaced by 0.0, so that no "-0.000" appears: at 3 decimals
// the limit is 0.0005, which turns -0.0004 into "0.000" and leaves -0.0006 as "-0.001".
QString Number(double v, int decimals) {
    return QString::number(std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v, 'f', decimals);
}

}  // namespace

QString FiguresText(const Toolpath& t) {
    const QString unit = QString::fromLatin1(UnitName(t.unit).data(), static_cast<int>(UnitName(t.unit).size()));
    const int decimals = t.unit == Unit::Inch ? 4 : 3;
    QString text;
    if (t.extents.empty) {
        text = QStringLiteral("no moves");
    } else {
        const auto span = [&](float a, float b) { return Number(a, decimals) + QStringLiteral(" .. ") + Number(b, decimals); };
        text = QStringLiteral("X %1  Y %2  Z %3 %4")
                   .arg(span(t.extents.min.x, t.extents.max.x), span(t.extents.min.y, t.extents.max.y),
                        span(t.extents.min.z, t.extents.max.z), unit);
    }
    // Rounded once, before the split, so the parts always agree: 3725 seconds show as 1:02:05.
    const auto seconds = static_cast<long long>(std::llround(t.seconds));
    // The first arg call fills %1 to %3 together, the unit twice; each later call takes the lowest
    // number left, so their order must stay hours, minutes, seconds.
    text += QStringLiteral(" · feed %1 %3 · rapid %2 %3 · %4:%5:%6")
                .arg(Number(t.feedLength, decimals == 4 ? 3 : 1), Number(t.rapidLength, decimals == 4 ? 3 : 1), unit)
                .arg(seconds / 3600)
                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Problems that were counted but not kept in the list belong to the total too.
    const long long problems = static_cast<long long>(t.problems.size()) + t.problemsNotKept;
    text += problems == 0 ? QStringLiteral(" · no problems")
                          : QStringLiteral(" · %1 problem%2").arg(problems).arg(problems == 1 ? "" : "s");
    return text;
}

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(tr("Toolpath"));
    Canvas = new ToolpathView(this);
    ViewBox = new QComboBox(this);
    // The item's index is cast to View below, so these names must stand in the order of its
    // values.
    for (const char* name : {"XY", "XZ", "YZ", "Iso"}) ViewBox->addItem(QString::fromLatin1(name));
    FitButton = new QPushButton(tr("Fit"), this);
    Figures = new QLabel(this);
    Figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The figures have a line of their own under the view's controls, all of its width, and
    // go on to a second one where the window is too narrow for them: none is ever cut off.
    // A long line does not hold the window wide.
    Figures->setWordWrap(true);
    Figures->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);

    auto* bar = new QHBoxLayout;
    bar->addWidget(ViewBox);
    bar->addWidget(FitButton);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(Figures);
    layout->addWidget(Canvas, 1);

    // Connected after the items are in, so adding the first one does not call SetView. The clamp
    // turns the -1 of an empty selection into 0.
    connect(ViewBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { Canvas->SetView(static_cast<View>(std::clamp(index, 0, 3))); });
    connect(FitButton, &QPushButton::clicked, Canvas, &ToolpathView::Fit);

    // A stored value that is no size converts to an invalid one, which the lower bound lifts to
    // 240 x 180; a width of 100000 comes down to 8000.
    const QSize size = Settings().value(QStringLiteral("preview/size"), QSize(720, 540)).toSize();
    resize(size.boundedTo(QSize(8000, 8000)).expandedTo(QSize(240, 180)));
}

// Covers a window destroyed without being closed first.
PreviewWindow::~PreviewWindow() { SaveSize(); }

void PreviewWindow::ShowProgram(std::string_view program, const QString& title) {
    auto path = std::make_shared<Toolpath>(Interpret(program));
    Figures->setText(FiguresText(*path));
    QString problems = FiguresText(*path) + QStringLiteral("\n");
    // The tooltip lists at most 30 problems, while the figures above them give the full count.
    for (std::size_t i = 0; i < path->problems.size() && i < 30; ++i) {
        problems += QStringLiteral("line %1: %2\n")
                        .arg(path->problems[i].line)
                        .arg(QString::fromStdString(path->problems[i].text));
    }
    Figures->setToolTip(problems.trimmed());
    setWindowTitle(title.isEmpty() ? tr("Toolpath") : tr("Toolpath - %1").arg(title));
    // Must come last: the move leaves `path` empty, and the figures and problems are read through
    // it.
    Canvas->SetToolpath(std::move(path));
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    SaveSize();
    QWidget::closeEvent(event);
}

void PreviewWindow::SaveSize() {
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("preview/size"), size());
}

}  // namespace ncferry::gcode
