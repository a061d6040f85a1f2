/*
 * Paints the icon in memory and hands it out as a pixmap and as an icon. The order is back to
 * front: the frame, the grey connections, then the neurons over the line ends.
 */
#include "ui/app_icon.h"

#include <QImage>
#include <QPainter>
#include <array>

QPixmap ApplicationPicture() {
    constexpr int size = 32;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 0, 128), 1));
    painter.setBrush(QColor(255, 255, 192));
    // A one-pixel pen covers one pixel more than the given size, so 31 fills all 32.
    painter.drawRect(0, 0, size - 1, size - 1);
    // Three layers of neurons, 4-2-4: an autoencoder, joined by its synapses.
    const std::array<int, 3> counts = {4, 2, 4};
    const std::array<int, 3> columns = {6, 16, 26};
    // Centres each neuron in its share of 24 rows starting at row 4: four neurons land on 7, 13,
    // 19 and 25, two on 10 and 22.
    auto rowOf = [](int count, int index) { return 4 + (index * 2 + 1) * 24 / (count * 2); };
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (int layer = 0; layer + 1 < 3; ++layer)
        for (int a = 0; a < counts[layer]; ++a)
            for (int b = 0; b < counts[layer + 1]; ++b)
                painter.drawLine(columns[layer], rowOf(counts[layer], a), columns[layer + 1],
                                 rowOf(counts[layer + 1], b));
    const std::array<QColor, 3> fills = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 128, 0)};
    painter.setPen(QPen(Qt::black, 1));
    for (int layer = 0; layer < 3; ++layer) {
        painter.setBrush(fills[layer]);
        for (int n = 0; n < counts[layer]; ++n)
            painter.drawEllipse(QPoint(columns[layer], rowOf(counts[layer], n)), 2, 2);
    }
    // The painter has to let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon ApplicationIcon() { return QIcon(ApplicationPicture()); }
