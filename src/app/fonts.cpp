/*
 * Builds the windows' fonts from two face names and colours their text. The fonts carry those
 * names even where the face is not installed; Qt then looks through the substitutes, which
 * Application's constructor registers before any window is made.
 */
#include "app/fonts.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace ncferry::app {

namespace {
const QString kSongTi = QStringLiteral("宋体");
const QString kFormFace = QStringLiteral("MS Sans Serif");
}  // namespace

void InstallFontSubstitutes() {
    // A static local runs its initialiser once, even with several threads calling.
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

QFont SongTi(int pixelSize, bool bold) {
    QFont font(kSongTi);
    // Pixels rather than points keep the text in step with the fixed pixel layout at any screen
    // resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont FormFont() {
    return FormFont(11);
}

QFont FormFont(int pixelSize) {
    QFont font(kFormFace);
    font.setPixelSize(pixelSize);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    // Starting from the widget's own palette keeps its background colours. No colour group is
    // named below, so the disabled state gets the colour too.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void Style(QWidget* widget, const QFont& font, const QColor& colour) {
    widget->setFont(font);
    SetTextColour(widget, colour);
}

}  // namespace ncferry::app
