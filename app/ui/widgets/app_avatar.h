#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

class AppImage;

// A round picture of a user's avatar; a person outline on #302C25 when there is none.
class AppAvatar : public QWidget {
    Q_OBJECT

public:
    AppAvatar(std::optional<QString> avatarUrl, int size, QWidget* parent = nullptr);

    AppImage* image() const { return m_image; }
    int avatarSize() const { return m_size; }

private:
    int m_size;
    AppImage* m_image;
};

}  // namespace corvane
