#include "ui/qt/fonts.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

#include "ui/qt/qt_text.h"

namespace ncferry::ui::qt {

namespace {
const QString kSongTi = QStringLiteral("宋体");
const QString kFormFace = QStringLiteral("MS Sans Serif");
}  // namespace

void InstallFontSubstitutes() {
    static const bool done = [] {
        QFont::insertSubstitutions(
            kSongTi, {QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
        QFont::insertSubstitutions(
            kFormFace, {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("Liberation Sans")});
        return true;
    }();
    (void)done;
}

QFont QtFont(const Font& font) {
    QFont q;
    if (!font.face.empty()) q.setFamily(ToQString(font.face));
    if (font.pixelSize > 0) q.setPixelSize(font.pixelSize);
    // Only a bold face says so: a plain one inherits the weight as it inherits the family.
    if (font.bold || !font.face.empty()) q.setBold(font.bold);
    return q;
}

QColor QtColor(Color color) {
    return QColor(color.r, color.g, color.b, color.a);
}

void ApplyFont(QWidget* widget, const Font& font) {
    // A default QFont resolves nothing: the widget takes its parent's face again.
    widget->setFont(font == Font{} ? QFont() : QtFont(font));
}

void ApplyTextColor(QWidget* widget, Color color) {
    if (color.a == 0) {
        // An empty palette gives the widget back the one it inherits.
        widget->setPalette(QPalette());
        return;
    }
    QPalette palette = widget->palette();
    const QColor c = QtColor(color);
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

}  // namespace ncferry::ui::qt
