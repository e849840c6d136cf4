// Draws the window's pictures into a folder: the toolbar's two image strips
// (normal and hot, four 33x24 buttons side by side, also at twice the size for
// high-density screens), the form's banner and the program icon.
//
// Usage: draw_images OUTPUT-FOLDER   (tools/draw-images builds and runs it)
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// ButtonIcon in ui/MainFrame.cpp cuts the strips apart with its own 33 and 24, so a change of
// button size has to be made in both places.
constexpr int kButtonWidth = 33;
constexpr int kButtonHeight = 24;

// The colours one set of buttons is drawn with: ink for outlines, accent for the main fill,
// accentDark for the darker parts and paper for light marks. main fills it by position, so the
// order of the fields matters.
struct Palette {
    QColor ink;
    QColor paper;
    QColor accent;
    QColor accentDark;
};

// Each button is drawn in a 33x24 box; the painter is scaled for larger strips.
void DrawOpen(QPainter& p, const Palette& c)
{
    // The back is painted first because the front flap, whose upper edge is at y 11, has to cover
    // its lower part.
    QPainterPath back;
    back.moveTo(7, 6);
    back.lineTo(13, 6);
    back.lineTo(15, 8);
    back.lineTo(25, 8);
    back.lineTo(25, 19);
    back.lineTo(7, 19);
    back.closeSubpath();
    p.setPen(QPen(c.ink, 1));
    p.setBrush(c.accentDark);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(7, 19);
    front.lineTo(10, 11);
    front.lineTo(28, 11);
    front.lineTo(25, 19);
    front.closeSubpath();
    p.setBrush(c.accent);
    p.drawPath(front);
}

void DrawBrand(QPainter& p, const Palette& c)
{
    // A price tag with its hole and string.
    QPainterPath tag;
    tag.moveTo(6, 12);
    tag.lineTo(12, 6);
    tag.lineTo(26, 6);
    tag.lineTo(26, 18);
    tag.lineTo(12, 18);
    tag.closeSubpath();
    p.setPen(QPen(c.ink, 1));
    p.setBrush(c.accent);
    p.drawPath(tag);
    // The hole is painted in the paper colour, not cut out, so the toolbar's background does not
    // show through it.
    p.setBrush(c.paper);
    p.drawEllipse(QRectF(10, 10.5, 3, 3));
    p.setPen(QPen(c.paper, 1.5));
    p.drawLine(QPointF(16, 10), QPointF(23, 10));
    p.drawLine(QPointF(16, 14), QPointF(21, 14));
}

void DrawSave(QPainter& p, const Palette& c)
{
    QPainterPath disk;
    disk.moveTo(8, 4);
    disk.lineTo(23, 4);
    disk.lineTo(26, 7);
    disk.lineTo(26, 21);
    disk.lineTo(8, 21);
    disk.closeSubpath();
    p.setPen(QPen(c.ink, 1));
    p.setBrush(c.accent);
    p.drawPath(disk);
    p.setBrush(c.paper);
    // Each part covers the one before it: the light plate lies on the disk and the dark slot lies
    // on the plate.
    p.drawRect(QRectF(11, 4, 11, 6));
    p.setBrush(c.accentDark);
    p.drawRect(QRectF(18, 5, 2.5, 4));
    p.setBrush(c.paper);
    // The label ends at 13 + 8 = 21, flush with the lower edge of the disk.
    p.drawRect(QRectF(11, 13, 12, 8));
}

void DrawHelp(QPainter& p, const Palette& c)
{
    // A globe: the web site.
    const QRectF globe(8, 4, 17, 17);
    p.setPen(QPen(c.ink, 1));
    p.setBrush(c.accent);
    p.drawEllipse(globe);
    p.setPen(QPen(c.paper, 1));
    p.setBrush(Qt::NoBrush);
    // The ellipse and the two long lines share the globe's centre, (16.5, 12.5), which follows
    // from 8 + 17 / 2 and 4 + 17 / 2.
    p.drawEllipse(QRectF(12.5, 4.5, 8, 16));
    p.drawLine(QPointF(16.5, 4.5), QPointF(16.5, 20.5));
    p.drawLine(QPointF(8.5, 12.5), QPointF(24.5, 12.5));
    p.drawLine(QPointF(10, 8), QPointF(23, 8));
    p.drawLine(QPointF(10, 17), QPointF(23, 17));
}

// Paints the four buttons into one row. Scale 1 gives an image of 132x24 pixels, scale 2 one of
// 264x48.
QImage DrawStrip(const Palette& palette, int scale)
{
    QImage strip(4 * kButtonWidth * scale, kButtonHeight * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling comes before the translation in the loop, so offsets stay in button units: at scale
    // 2 button 2 is moved by 66 units and lands at pixel 132.
    p.scale(scale, scale);
    // The order fixes the index of each picture; CMainFrame::CreateActions asks for 0 to 3 as
    // open, brand, save and web site.
    void (*const draw[])(QPainter&, const Palette&) = {DrawOpen, DrawBrand, DrawSave, DrawHelp};
    for (int i = 0; i < 4; ++i) {
        // Without save and restore the translations would add up: button 2 would start at 33 + 66
        // = 99 instead of 66. Pen and brush are reset as well.
        p.save();
        p.translate(i * kButtonWidth, 0);
        draw[i](p, palette);
        p.restore();
    }
    return strip;
}

// Draws in plain pixels at one fixed size; what lies outside the shapes stays transparent.
QImage DrawBanner()
{
    QImage banner(173, 111, QImage::Format_ARGB32_Premultiplied);
    banner.fill(Qt::transparent);
    QPainter p(&banner);
    p.setRenderHint(QPainter::Antialiasing);
    // A page with a tag on it, and an arrow that drops it in.
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(88, 14, 62, 82));
    p.setPen(QPen(QColor(170, 170, 170), 2));
    // Eight text lines, at y 28 to 84. The one at 52 stops at x 108, just before the tag's point
    // at 110; its neighbours at 44 and 60 pass above and below the tag.
    for (int y = 28; y <= 84; y += 8)
        p.drawLine(QPointF(96, y), QPointF(y == 52 ? 108 : 142, y));
    p.setPen(QPen(QColor(160, 40, 40), 1.5));
    p.setBrush(QColor(230, 90, 60));
    QPainterPath tag;
    tag.moveTo(110, 52);
    tag.lineTo(116, 46);
    tag.lineTo(144, 46);
    tag.lineTo(144, 58);
    tag.lineTo(116, 58);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(114, 50.5, 3, 3));
    QPainterPath arrow;
    arrow.moveTo(12, 40);
    // The curve ends at (70, 52), inside the arrow head drawn later, so its round cap is hidden.
    arrow.cubicTo(40, 20, 60, 30, 70, 52);
    p.setPen(QPen(QColor(40, 90, 170), 5, Qt::SolidLine, Qt::RoundCap));
    // An open path is filled as if it were closed, so the white brush left from the hole would
    // paint the area under the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPainterPath head;
    head.moveTo(78, 60);
    head.lineTo(60, 54);
    head.lineTo(74, 42);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawPath(head);
    // Text is drawn with the pen, which was switched off for the arrow head.
    p.setPen(QColor(40, 90, 170));
    // Qt substitutes another font where this one is not installed, so the lettering can differ
    // between machines.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    // The box ends at x 86, which keeps the word clear of the page that begins at 88.
    p.drawText(QRectF(0, 72, 86, 24), Qt::AlignCenter, QStringLiteral("PDF"));
    return banner;
}

// The shapes are laid out on a 64x64 grid and scaled to the wanted size.
QImage DrawIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor is a floating point number on purpose: size 48 gives 0.75, where whole numbers
    // would give 0.
    p.scale(size / 64.0, size / 64.0);
    // A page with its corner folded and a tag across it.
    QPainterPath page;
    page.moveTo(12, 4);
    page.lineTo(40, 4);
    page.lineTo(52, 16);
    page.lineTo(52, 60);
    page.lineTo(12, 60);
    page.closeSubpath();
    p.setPen(QPen(QColor(70, 70, 70), 2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(210, 210, 210));
    // The path is left open: the brush still fills the triangle, while the pen draws just two
    // sides. The slanted side is already there as part of the page's outline.
    QPainterPath fold;
    fold.moveTo(40, 4);
    fold.lineTo(40, 16);
    fold.lineTo(52, 16);
    p.drawPath(fold);
    // The gradient runs from the tag's upper edge at 26 to its lower edge at 48, in the same
    // scaled units as the tag.
    QLinearGradient fill(0, 26, 0, 48);
    fill.setColorAt(0, QColor(240, 110, 70));
    fill.setColorAt(1, QColor(200, 60, 40));
    QPainterPath tag;
    tag.moveTo(4, 37);
    tag.lineTo(15, 26);
    tag.lineTo(60, 26);
    tag.lineTo(60, 48);
    tag.lineTo(15, 48);
    tag.closeSubpath();
    p.setPen(QPen(QColor(130, 30, 20), 2));
    p.setBrush(fill);
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(11, 34, 6, 6));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 33), QPointF(53, 33));
    p.drawLine(QPointF(24, 41), QPointF(45, 41));
    return icon;
}

// Writes one picture and reports a failure on stderr. The folder has to exist already, since
// QImage::save does not create it.
bool Save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Returns 0 when every picture was written, 1 when at least one failed and 2 for a wrong call.
int main(int argc, char** argv)
{
    // The application object comes first because drawing text needs it, and because it takes Qt's
    // own options out of argc before the arguments are counted.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const Palette normal{QColor(60, 60, 60), QColor(250, 250, 250), QColor(120, 150, 190),
                         QColor(80, 105, 140)};
    const Palette hot{QColor(20, 40, 90), QColor(255, 255, 255), QColor(240, 140, 40), QColor(200, 100, 20)};
    bool ok = Save(DrawStrip(normal, 1), folder, QStringLiteral("toolbar.png"));
    // Save stands to the left of && so that it runs even after an earlier failure; the other way
    // round, the remaining pictures would be skipped.
    ok = Save(DrawStrip(normal, 2), folder, QStringLiteral("toolbar@2x.png")) && ok;
    ok = Save(DrawStrip(hot, 1), folder, QStringLiteral("toolbar-hot.png")) && ok;
    ok = Save(DrawStrip(hot, 2), folder, QStringLiteral("toolbar-hot@2x.png")) && ok;
    ok = Save(DrawBanner(), folder, QStringLiteral("banner.png")) && ok;
    for (int size : {48, 256})
        ok = Save(DrawIcon(size), folder, QStringLiteral("tagsmith-icon-%1.png").arg(size)) && ok;
    return ok ? 0 : 1;
}
