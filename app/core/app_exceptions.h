#pragma once

#include <QString>
#include <QVariant>

#include <exception>
#include <string>

namespace corvane {

// A bad argument given by the caller: which argument, why, and what it was.
class ArgumentError : public std::exception {
public:
    explicit ArgumentError(QString message);
    ArgumentError(QString name, QString message, QVariant invalidValue = {});

    const QString& name() const { return m_name; }  // empty when the error names no argument
    const QString& message() const { return m_message; }
    const QVariant& invalidValue() const { return m_invalidValue; }  // invalid when none was given
    QString toString() const;  // "Invalid argument (name): message: value"

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_name;
    QString m_message;
    QVariant m_invalidValue;
    std::string m_what;
};

// An operation called in a state that does not allow it.
class StateError : public std::exception {
public:
    explicit StateError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// An operation this build or platform does not offer.
class UnsupportedOperationError : public std::exception {
public:
    explicit UnsupportedOperationError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A failure with nothing but a text, for wrapping errors of unknown type.
class PlainException : public std::exception {
public:
    explicit PlainException(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The text form of any caught error; "unknown error" for a value that is no std::exception.
QString exceptionText(const std::exception& error);
QString exceptionText(const std::exception_ptr& error);

}  // namespace corvane
