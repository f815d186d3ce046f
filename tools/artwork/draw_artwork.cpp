// Draws the program's artwork: toolbar and list images for images/, and the program icon, logo and
// note image embedded in the program. One style for all: a rounded tile in the image's colour with a
// white glyph, so the set reads well at 16-32 pixels.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using Glyph = std::function<void(QPainter&)>;

// All glyphs are drawn on a 32 x 32 grid.
constexpr double U = 32.0;

QPen whitePen(double w = 2.6) {
    return QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void tile(QPainter& p, QColor base) {
    QLinearGradient g(0, 1, 0, 31);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(150), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    // A soft highlight on the upper half.
    QLinearGradient h(0, 2, 0, 16);
    h.setColorAt(0, QColor(255, 255, 255, 90));
    h.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(h);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 13), 5, 5);
}

void play(QPainter& p, double x, double y, double h) {
    QPainterPath t;
    t.moveTo(x, y - h / 2);
    t.lineTo(x + h * 0.85, y);
    t.lineTo(x, y + h / 2);
    t.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(t);
}

void arrow(QPainter& p, QPointF from, QPointF to, double head = 5.0) {
    p.setPen(whitePen());
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF l = to - QPointF(std::cos(a - 0.6) * head, std::sin(a - 0.6) * head);
    const QPointF r = to - QPointF(std::cos(a + 0.6) * head, std::sin(a + 0.6) * head);
    p.drawLine(to, l);
    p.drawLine(to, r);
}

void document(QPainter& p, QRectF r) {
    QPainterPath d;
    d.moveTo(r.left(), r.top());
    d.lineTo(r.right() - 5, r.top());
    d.lineTo(r.right(), r.top() + 5);
    d.lineTo(r.right(), r.bottom());
    d.lineTo(r.left(), r.bottom());
    d.closeSubpath();
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(d);
}

void lines(QPainter& p, double x1, double x2, const std::vector<double>& ys, double w = 2.2) {
    p.setPen(whitePen(w));
    for (double y : ys) {
        p.drawLine(QPointF(x1, y), QPointF(x2, y));
    }
}

void text(QPainter& p, QRectF r, const QString& s, int px, bool bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, s);
}

void magnifier(QPainter& p, QPointF c, double r) {
    p.setPen(whitePen(2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(whitePen(3.4));
    p.drawLine(c + QPointF(r * 0.72, r * 0.72), c + QPointF(r * 1.8, r * 1.8));
}

void globe(QPainter& p, QPointF c, double r) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
    p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
}

void folder(QPainter& p) {
    QPainterPath f;
    f.moveTo(6, 10);
    f.lineTo(13, 10);
    f.lineTo(15, 12.5);
    f.lineTo(26, 12.5);
    f.lineTo(26, 24);
    f.lineTo(6, 24);
    f.closeSubpath();
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(f);
    p.drawLine(QPointF(6, 15.5), QPointF(26, 15.5));
}

void circleArrows(QPainter& p, QPointF c, double r) {
    p.setPen(whitePen(2.6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.drawArc(box, 30 * 16, 150 * 16);
    p.drawArc(box, 210 * 16, 150 * 16);
    auto head = [&](double deg, double dir) {
        const double a = deg * std::numbers::pi / 180.0;
        const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
        const double t = a + dir * std::numbers::pi / 2;  // tangent
        const QPointF back(std::cos(t) * 5, -std::sin(t) * 5);
        const QPointF side(std::cos(a) * 3.5, -std::sin(a) * 3.5);
        QPainterPath h;
        h.moveTo(tip + QPointF(-back.x(), -back.y()) * 0.2);
        h.lineTo(tip - back + side);
        h.lineTo(tip - back - side);
        h.closeSubpath();
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::white, 1.0));
        p.drawPath(h);
        p.setBrush(Qt::NoBrush);
    };
    head(30, -1);
    head(210, -1);
}

void check(QPainter& p, double scale = 1.0) {
    p.setPen(whitePen(3.4 * scale));
    QPainterPath c;
    c.moveTo(8, 16.5);
    c.lineTo(13.5, 22);
    c.lineTo(24, 10);
    p.setBrush(Qt::NoBrush);
    p.drawPath(c);
}

void trash(QPainter& p) {
    p.setPen(whitePen(2.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 10), QPointF(24, 10));
    p.drawLine(QPointF(13, 10), QPointF(14, 7));
    p.drawLine(QPointF(14, 7), QPointF(18, 7));
    p.drawLine(QPointF(18, 7), QPointF(19, 10));
    QPainterPath b;
    b.moveTo(10, 10);
    b.lineTo(11.5, 25);
    b.lineTo(20.5, 25);
    b.lineTo(22, 10);
    p.drawPath(b);
    p.drawLine(QPointF(14.2, 13.5), QPointF(14.6, 21.5));
    p.drawLine(QPointF(17.8, 13.5), QPointF(17.4, 21.5));
}

void gear(QPainter& p) {
    QPainterPath g;
    const QPointF c(16, 16);
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * std::numbers::pi / teeth;
        const double a1 = (i + 1) * std::numbers::pi / teeth;
        const double r = (i % 2 == 0) ? 11.0 : 8.2;
        const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0) {
            g.moveTo(p0);
        } else {
            g.lineTo(p0);
        }
        g.lineTo(p1);
    }
    g.closeSubpath();
    g.addEllipse(c, 3.6, 3.6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    g.setFillRule(Qt::OddEvenFill);
    p.drawPath(g);
}

void tagShape(QPainter& p, const QString& label) {
    QPainterPath t;
    t.moveTo(5, 11);
    t.lineTo(19, 11);
    t.lineTo(27, 16);
    t.lineTo(19, 21);
    t.lineTo(5, 21);
    t.closeSubpath();
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(t);
    text(p, QRectF(5, 10, 14, 12), label, 10);
}

void numberedCircle(QPainter& p, const QString& label) {
    p.setPen(whitePen(2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 10, 10);
    text(p, QRectF(6, 6, 20, 20), label, 14);
}

// Status images: round, no tile, small.
void stateEmpty(QPainter& p) {
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2.4));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    p.drawEllipse(QPointF(16, 16), 11, 11);
}

void statePart(QPainter& p) {
    p.setPen(QPen(QColor(0xD0, 0x80, 0x10), 2.4));
    p.setBrush(QColor(0xFF, 0xF2, 0xD8));
    p.drawEllipse(QPointF(16, 16), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0x96, 0x10));
    p.drawPie(QRectF(6.5, 6.5, 19, 19), 90 * 16, -180 * 16);
}

void stateComplete(QPainter& p) {
    p.setPen(QPen(QColor(0x1E, 0x8A, 0x2E), 2.0));
    p.setBrush(QColor(0x34, 0xB0, 0x48));
    p.drawEllipse(QPointF(16, 16), 12, 12);
    check(p, 0.9);
}

struct Art {
    const char* name;
    QColor color;  // invalid: no tile
    Glyph glyph;
};

const QColor GREEN(0x2E, 0x9E, 0x44), BLUE(0x2F, 0x6F, 0xD0), TEAL(0x16, 0x93, 0x93),
    ORANGE(0xE0, 0x86, 0x1A), RED(0xCF, 0x3A, 0x34), PURPLE(0x7A, 0x4C, 0xC0), GREY(0x6A, 0x76, 0x84),
    BROWN(0xA8, 0x6A, 0x2C), INK(0x2C, 0x4A, 0x7A);

std::vector<Art> artwork() {
    auto starts = [](double n) {
        return [n](QPainter& p) {
            if (n == 1) {
                play(p, 11, 16, 14);
            } else {
                play(p, 7.5, 16, 12);
                play(p, 16.5, 16, 12);
            }
        };
    };
    auto badge = [](const QString& s) {
        return [s](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawEllipse(QPointF(24, 24), 6, 6);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(9);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.drawText(QRectF(18, 18, 12, 12), Qt::AlignCenter, s);
        };
    };
    auto both = [](const Glyph& a, const Glyph& b) {
        return [a, b](QPainter& p) {
            a(p);
            b(p);
        };
    };
    return {
        {"new.ico", BLUE,
         [](QPainter& p) {
             document(p, QRectF(8, 5, 15, 21));
             p.setPen(whitePen(3.0));
             p.drawLine(QPointF(22, 18), QPointF(22, 28));
             p.drawLine(QPointF(17, 23), QPointF(27, 23));
         }},
        {"task.ico", INK,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(7, 7, 18, 20), 2, 2);
             p.drawRoundedRect(QRectF(12, 4.5, 8, 4.5), 1.5, 1.5);
             lines(p, 14, 22, {14, 19, 24}, 2.0);
             p.setPen(whitePen(2.4));
             for (double y : {14.0, 19.0, 24.0}) {
                 p.drawPoint(QPointF(10.5, y));
             }
         }},
        {"start.png", GREEN, both(starts(1), badge("A"))},
        {"start2.png", BLUE, both(starts(1), badge("M"))},
        {"start3.png", TEAL, both(starts(1), badge("1"))},
        {"all_start.png", GREEN, both(starts(2), badge("A"))},
        {"all_start2.png", BLUE, both(starts(2), badge("M"))},
        {"all_start3.png", TEAL, both(starts(2), badge("1"))},
        {"redown.png", ORANGE,
         [](QPainter& p) {
             circleArrows(p, QPointF(16, 16), 9);
             arrow(p, QPointF(16, 10), QPointF(16, 21), 4.0);
         }},
        {"refresh.png", GREEN, [](QPainter& p) { circleArrows(p, QPointF(16, 16), 9); }},
        {"delete.png", RED, [](QPainter& p) { trash(p); }},
        {"path.png", BROWN, [](QPainter& p) { folder(p); }},
        {"web.ico", BLUE, [](QPainter& p) { globe(p, QPointF(16, 16), 10); }},
        {"site.png", TEAL, [](QPainter& p) { globe(p, QPointF(16, 16), 10); }},
        {"edit_web.ico", PURPLE,
         [](QPainter& p) {
             globe(p, QPointF(14, 14), 8.5);
             p.setPen(whitePen(3.2));
             p.drawLine(QPointF(19, 27), QPointF(28, 18));
         }},
        {"log.ico", PURPLE,
         [](QPainter& p) {
             p.setPen(whitePen(2.2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(16, 16), 10, 10);
             p.drawLine(QPointF(16, 16), QPointF(16, 10));
             p.drawLine(QPointF(16, 16), QPointF(21, 19));
         }},
        {"setup.ico", GREY, [](QPainter& p) { gear(p); }},
        {"help.png", BLUE, [](QPainter& p) { text(p, QRectF(2, 2, 28, 28), QStringLiteral("?"), 22); }},
        {"about.png", INK, [](QPainter& p) { text(p, QRectF(2, 2, 28, 28), QStringLiteral("i"), 22); }},
        {"up.png", GREY, [](QPainter& p) { arrow(p, QPointF(16, 25), QPointF(16, 7), 7); }},
        {"down.png", GREY, [](QPainter& p) { arrow(p, QPointF(16, 7), QPointF(16, 25), 7); }},
        {"top.png", GREY,
         [](QPainter& p) {
             lines(p, 8, 24, {7}, 3.0);
             arrow(p, QPointF(16, 26), QPointF(16, 12), 6.5);
         }},
        {"bottom.png", GREY,
         [](QPainter& p) {
             lines(p, 8, 24, {25}, 3.0);
             arrow(p, QPointF(16, 6), QPointF(16, 20), 6.5);
         }},
        {"empty.png", QColor(), stateEmpty},
        {"part.png", QColor(), statePart},
        {"complete.png", QColor(), stateComplete},
        {"success.png", GREEN, [](QPainter& p) { check(p); }},
        {"pause.png", ORANGE,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(9.5, 8, 4.5, 16), 1.2, 1.2);
             p.drawRoundedRect(QRectF(18, 8, 4.5, 16), 1.2, 1.2);
         }},
        {"leave.png", RED,
         [](QPainter& p) {
             p.setPen(whitePen(2.2));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(7, 6, 11, 20));
             arrow(p, QPointF(14, 16), QPointF(27, 16), 5);
         }},
        {"cancel.png", RED,
         [](QPainter& p) {
             p.setPen(whitePen(3.2));
             p.drawLine(QPointF(10, 10), QPointF(22, 22));
             p.drawLine(QPointF(22, 10), QPointF(10, 22));
         }},
        {"copy.png", TEAL,
         [](QPainter& p) {
             document(p, QRectF(6, 5, 13, 17));
             document(p, QRectF(13, 10, 13, 17));
         }},
        {"notepad.png", BROWN,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(8, 6, 16, 21), 1.5, 1.5);
             lines(p, 11, 21, {12, 16, 20, 24}, 1.8);
         }},
        {"text.png", INK,
         [](QPainter& p) {
             lines(p, 7, 25, {9, 14, 19, 24}, 2.4);
         }},
        {"title.png", INK, [](QPainter& p) { text(p, QRectF(2, 2, 28, 28), QStringLiteral("H"), 20); }},
        {"book.png", BROWN,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.setBrush(Qt::NoBrush);
             QPainterPath b;
             b.moveTo(16, 10);
             b.cubicTo(12, 7, 8, 7, 5, 8);
             b.lineTo(5, 24);
             b.cubicTo(8, 23, 12, 23, 16, 26);
             b.cubicTo(20, 23, 24, 23, 27, 24);
             b.lineTo(27, 8);
             b.cubicTo(24, 7, 20, 7, 16, 10);
             b.lineTo(16, 26);
             p.drawPath(b);
         }},
        {"save.png", BLUE,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
             p.drawRect(QRectF(11, 7, 10, 6));
             p.drawRect(QRectF(10.5, 17, 11, 8));
         }},
        {"find.png", TEAL, [](QPainter& p) { magnifier(p, QPointF(14, 14), 6.5); }},
        {"sreach.png", BLUE, [](QPainter& p) { magnifier(p, QPointF(14, 14), 6.5); }},
        {"analysis.png", PURPLE,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6, 18, 3.5, 8));
             p.drawRect(QRectF(11, 13, 3.5, 13));
             magnifier(p, QPointF(20, 13), 5);
         }},
        {"scode.ico", INK, [](QPainter& p) { text(p, QRectF(1, 2, 30, 28), QStringLiteral("</>"), 13); }},
        {"clean.png", ORANGE,
         [](QPainter& p) {
             p.setPen(whitePen(2.6));
             p.drawLine(QPointF(22, 5), QPointF(15, 17));
             QPainterPath b;
             b.moveTo(10, 16);
             b.lineTo(20, 20);
             b.lineTo(17, 27);
             b.lineTo(6, 23);
             b.closeSubpath();
             p.setBrush(Qt::white);
             p.drawPath(b);
         }},
        {"excel.png", GREEN,
         [](QPainter& p) {
             p.setPen(whitePen(1.8));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(6, 7, 20, 18));
             p.drawLine(QPointF(6, 13), QPointF(26, 13));
             p.drawLine(QPointF(6, 19), QPointF(26, 19));
             p.drawLine(QPointF(13, 7), QPointF(13, 25));
             p.drawLine(QPointF(19.5, 7), QPointF(19.5, 25));
         }},
        {"in.png", TEAL,
         [](QPainter& p) {
             lines(p, 7, 25, {26}, 2.4);
             p.drawLine(QPointF(7, 20), QPointF(7, 26));
             p.drawLine(QPointF(25, 20), QPointF(25, 26));
             arrow(p, QPointF(16, 5), QPointF(16, 21), 6);
         }},
        {"out.png", ORANGE,
         [](QPainter& p) {
             lines(p, 7, 25, {26}, 2.4);
             p.drawLine(QPointF(7, 20), QPointF(7, 26));
             p.drawLine(QPointF(25, 20), QPointF(25, 26));
             arrow(p, QPointF(16, 21), QPointF(16, 5), 6);
         }},
        {"indent.png", INK,
         [](QPainter& p) {
             lines(p, 7, 25, {7, 25}, 2.2);
             lines(p, 15, 25, {13, 19}, 2.2);
             arrow(p, QPointF(6, 16), QPointF(12, 16), 3.5);
         }},
        {"index1.png", INK,
         [](QPainter& p) {
             text(p, QRectF(3, 4, 10, 12), QStringLiteral("1"), 10);
             text(p, QRectF(3, 16, 10, 12), QStringLiteral("2"), 10);
             lines(p, 14, 26, {10, 22}, 2.2);
         }},
        {"index2.png", PURPLE,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.drawLine(QPointF(5, 10), QPointF(11, 10));
             p.drawLine(QPointF(5, 19.5), QPointF(11, 19.5));
             p.drawLine(QPointF(5, 23.5), QPointF(11, 23.5));
             lines(p, 14, 26, {10, 22}, 2.2);
         }},
        {"del_rep1.png", RED,
         [](QPainter& p) {
             document(p, QRectF(6, 5, 12, 16));
             document(p, QRectF(12, 10, 12, 16));
             lines(p, 17, 28, {26}, 3.0);
         }},
        {"del_rep2.png", PURPLE,
         [](QPainter& p) {
             document(p, QRectF(6, 5, 12, 16));
             document(p, QRectF(12, 10, 12, 16));
             lines(p, 17, 28, {26}, 3.0);
             p.drawLine(QPointF(22.5, 20.5), QPointF(22.5, 31));
         }},
        {"reduce.png", GREY,
         [](QPainter& p) {
             arrow(p, QPointF(5, 16), QPointF(13, 16), 4.5);
             arrow(p, QPointF(27, 16), QPointF(19, 16), 4.5);
             lines(p, 16, 16, {}, 2);
             p.setPen(whitePen(2.0));
             p.drawLine(QPointF(16, 8), QPointF(16, 24));
         }},
        {"sort.png", TEAL,
         [](QPainter& p) {
             lines(p, 6, 12, {9}, 2.4);
             lines(p, 6, 16, {16}, 2.4);
             lines(p, 6, 20, {23}, 2.4);
             arrow(p, QPointF(25, 7), QPointF(25, 25), 5);
         }},
        {"split.png", ORANGE,
         [](QPainter& p) {
             p.setPen(whitePen(2.0));
             p.drawLine(QPointF(16, 5), QPointF(16, 27));
             arrow(p, QPointF(13, 16), QPointF(5, 16), 4.5);
             arrow(p, QPointF(19, 16), QPointF(27, 16), 4.5);
         }},
        {"trim.png", TEAL,
         [](QPainter& p) {
             lines(p, 6, 26, {9, 16, 23}, 2.2);
             p.setPen(QPen(QColor(255, 255, 255, 140), 5));
             p.drawLine(QPointF(4, 16), QPointF(9, 16));
         }},
        {"all_sel.png", GREEN,
         [](QPainter& p) {
             p.setPen(whitePen(1.8));
             p.setBrush(Qt::NoBrush);
             for (double y : {6.0, 18.0}) {
                 p.drawRect(QRectF(6, y, 8, 8));
                 p.drawLine(QPointF(7.5, y + 4), QPointF(9.5, y + 6.2));
                 p.drawLine(QPointF(9.5, y + 6.2), QPointF(13, y + 1.5));
             }
             lines(p, 17, 26, {10, 22}, 2.2);
         }},
        {"rev_sel.png", ORANGE,
         [](QPainter& p) {
             p.setPen(whitePen(1.8));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(6, 6, 8, 8));
             p.drawLine(QPointF(7.5, 10), QPointF(9.5, 12.2));
             p.drawLine(QPointF(9.5, 12.2), QPointF(13, 7.5));
             p.drawRect(QRectF(6, 18, 8, 8));
             lines(p, 17, 26, {10, 22}, 2.2);
         }},
        {"audir.png", BROWN,
         [](QPainter& p) {
             folder(p);
             text(p, QRectF(8, 14, 16, 10), QStringLiteral("A"), 9);
         }},
        {"step01.png", BLUE, [](QPainter& p) { numberedCircle(p, QStringLiteral("1")); }},
        {"step02.png", BLUE, [](QPainter& p) { numberedCircle(p, QStringLiteral("2")); }},
        {"step03.png", BLUE, [](QPainter& p) { numberedCircle(p, QStringLiteral("3")); }},
        {"step04.png", BLUE, [](QPainter& p) { numberedCircle(p, QStringLiteral("4")); }},
        {"tag01.png", TEAL, [](QPainter& p) { tagShape(p, QStringLiteral("1")); }},
        {"tag02.png", TEAL, [](QPainter& p) { tagShape(p, QStringLiteral("2")); }},
        {"tag03.png", TEAL, [](QPainter& p) { tagShape(p, QStringLiteral("3")); }},
        {"tag04.png", TEAL, [](QPainter& p) { tagShape(p, QStringLiteral("4")); }},
    };
}

QImage render(int size, const std::function<void(QPainter&)>& draw) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / U, size / U);
    draw(p);
    p.end();
    return img;
}

bool save(const QImage& img, const QString& path) {
    QImageWriter w(path, path.endsWith(QLatin1String(".ico")) ? "ico" : "png");
    if (!w.write(img.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

// The program's own mark: an open book with a candle flame rising from its spine.
void drawMark(QPainter& p) {
    QLinearGradient bg(0, 0, 0, 32);
    bg.setColorAt(0, QColor(0x3A, 0x5F, 0xA8));
    bg.setColorAt(1, QColor(0x1F, 0x36, 0x6A));
    p.setPen(QPen(QColor(0x16, 0x27, 0x4D), 0.8));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // pages
    QPainterPath left, right;
    left.moveTo(16, 15);
    left.cubicTo(12, 12.5, 8, 12.5, 4.5, 13.5);
    left.lineTo(4.5, 26);
    left.cubicTo(8, 25, 12, 25, 16, 27.5);
    left.closeSubpath();
    right.moveTo(16, 15);
    right.cubicTo(20, 12.5, 24, 12.5, 27.5, 13.5);
    right.lineTo(27.5, 26);
    right.cubicTo(24, 25, 20, 25, 16, 27.5);
    right.closeSubpath();
    p.setPen(QPen(QColor(0xC9, 0xB9, 0x92), 0.7));
    p.setBrush(QColor(0xFB, 0xF5, 0xE4));
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0xB0, 0x9E, 0x78), 0.8));
    for (double y : {17.0, 19.5, 22.0}) {
        p.drawLine(QPointF(7, y), QPointF(13.5, y + 0.6));
        p.drawLine(QPointF(18.5, y + 0.6), QPointF(25, y));
    }
    // flame
    QPainterPath flame;
    flame.moveTo(16, 3.5);
    flame.cubicTo(19.5, 7.5, 19.5, 10.5, 16, 12.5);
    flame.cubicTo(12.5, 10.5, 12.5, 7.5, 16, 3.5);
    QRadialGradient fg(QPointF(16, 10), 5);
    fg.setColorAt(0, QColor(0xFF, 0xF4, 0xA0));
    fg.setColorAt(1, QColor(0xFF, 0x8A, 0x1E));
    p.setPen(Qt::NoPen);
    p.setBrush(fg);
    p.drawPath(flame);
    p.setPen(QPen(QColor(0x40, 0x30, 0x20), 0.9));
    p.drawLine(QPointF(16, 12.2), QPointF(16, 14.5));
}

// Shown where a note image stands in the About window: the mark with a thank-you line.
void drawNoteImage(QPainter& p, int size) {
    p.fillRect(QRectF(0, 0, size, size), QColor(0xFF, 0xFF, 0xF4));
    p.setPen(QPen(QColor(0x3A, 0x5F, 0xA8), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 10, 10);
    p.save();
    p.translate(size * 0.2, size * 0.1);
    p.scale(size * 0.6 / U, size * 0.6 / U);
    drawMark(p);
    p.restore();
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(size / 8);
    p.setFont(f);
    p.setPen(QColor(0x1F, 0x36, 0x6A));
    p.drawText(QRectF(0, size * 0.72, size, size * 0.22), Qt::AlignCenter, QStringLiteral("感谢支持"));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tomewick-artwork IMAGES_DIR EMBEDDED_DIR ICONS_DIR\n");
        return 2;
    }
    const QString images = QString::fromLocal8Bit(argv[1]);
    const QString embedded = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(images);
    QDir().mkpath(embedded);
    int failures = 0;
    for (const Art& art : artwork()) {
        const QString name = QString::fromLatin1(art.name);
        const bool ico = name.endsWith(QLatin1String(".ico"));
        const int size = ico ? 32 : (art.color.isValid() ? 32 : 16);
        const QImage img = render(size, [&art](QPainter& p) {
            if (art.color.isValid()) {
                tile(p, art.color);
            }
            art.glyph(p);
        });
        failures += save(img, images + QLatin1Char('/') + name) ? 0 : 1;
    }
    failures += save(render(64, drawMark), embedded + QStringLiteral("/tomewick.ico")) ? 0 : 1;
    failures += save(render(80, drawMark), embedded + QStringLiteral("/logo.png")) ? 0 : 1;
    QImage note(125, 125, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&note);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawNoteImage(p, 125);
    }
    failures += save(note, embedded + QStringLiteral("/qrcode.png")) ? 0 : 1;
    // The desktop's icon theme: one PNG a size, hicolor/<N>x<N>/apps/ when installed.
    const QString icons = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(icons);
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        failures += save(render(size, drawMark), icons + QStringLiteral("/%1.png").arg(size)) ? 0 : 1;
    }
    std::printf("artwork written, %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
