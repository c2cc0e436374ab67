#pragma once

#include <QWidget>

namespace corvane {

// Where the router sends a location it has no route for: the notice and a way home.
class FeatureUnavailablePage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "feature-unavailable-page";
    static constexpr char kHomeButtonKey[] = "feature-unavailable-home";

    explicit FeatureUnavailablePage(QWidget* parent = nullptr);
};

}  // namespace corvane
