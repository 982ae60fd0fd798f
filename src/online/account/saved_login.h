#pragma once
// The account login kept for the next start: the e-mail address and the
// password, in a file readable by the user alone (mode 0600) in the user's
// configuration folder. The file exists exactly while a login is saved.
//
// Also the encoding every request uses for login and mail values: a value
// typed by the user never reaches a request address unencoded.

#include <QString>

#include <optional>

struct SavedLogin {
    QString user; // the e-mail address
    QString password;
};

// The file of the saved login ("account-login" in the configuration folder,
// QStandardPaths::AppConfigLocation), or in the folder set by
// SetSavedLoginFolder.
QString SavedLoginFile();

// Moves the saved login to `folder` (tests and embedded runs); an empty text
// goes back to the configuration folder.
void SetSavedLoginFolder(const QString &folder);

// The saved login, or nothing when there is none or the file is unreadable or
// malformed (a user line and a password line, both non-empty).
std::optional<SavedLogin> LoadSavedLogin();

// Writes the login atomically with mode 0600, creating the folder (mode 0700)
// when needed. Returns false with a reason in `error` when it fails; the file
// then stays as it was.
bool SaveSavedLogin(const SavedLogin &login, QString *error = nullptr);

// Deletes the saved login. True when no saved login remains.
bool DeleteSavedLogin();

// A login or mail value ready to stand in a request address: its UTF-8 bytes
// with everything but letters, digits and "-._~" percent-encoded ("a+b@c"
// gives "a%2Bb%40c").
QString PercentEncodeValue(const QString &value);
