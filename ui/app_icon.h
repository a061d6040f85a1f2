// The application's icon, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QPixmap>

// A 32 x 32 picture of a small layered network in 16 colours.
QPixmap ApplicationPicture();
QIcon ApplicationIcon();
