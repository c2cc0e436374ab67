#pragma once

#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>

namespace corvane {

// An icon drawn by code at whatever size it is asked for, so glyphs stay sharp at any scale.
// paint draws into rect; key tells Qt's cache one kind of painted icon from another.
QIcon paintedIcon(std::function<void(QPainter& painter, const QRect& rect)> paint, QString key);

}  // namespace corvane
