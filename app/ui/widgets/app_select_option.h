#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace corvane {

// One choice of a select field or dropdown: a value compared by equality and its label.
struct AppSelectOption {
    QVariant value;
    QString label;

    bool operator==(const AppSelectOption&) const = default;
};

using AppSelectOptions = QList<AppSelectOption>;

}  // namespace corvane
