#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace KestrelApp::Platform {

// Files and folders another user of the machine could have planted or could still change are not trusted:
// only what this user owns and nobody else may write is read, written into or imported.

// Whether gid is this user's own private group: the user's primary group, with no other member in the group
// database (named in it, or holding it as their primary group). Writable by it is writable by the user alone.
bool isUsersPrivateGroup(gid_t gid);

// The owner and mode test of an entry as lstat or fstat describe it: owned by this user and writable by neither
// group (but the user's private group) nor others.
bool isOwnUnshared(const struct stat& info);
// A real folder (the path may pass through links) that passes that test.
bool isOwnUnsharedFolder(const QString& dir);

// Opens the file for appending without following a link at its name, creating it with mode 0600; -1 when that
// fails or the name is not a regular file of this user.
int openOwnFileForAppend(const QString& path);

// Replaces the file at path with the bytes in one step: written to a new file of mode 0600 beside it, then renamed
// over the name, so a link planted at the name is replaced, never written through, and a failure midway leaves
// the earlier file whole.
bool replaceOwnFile(const QString& path, const QByteArray& bytes, QString* error);

// Reads a whole regular file of this user that nobody else may write, opened without following a link at its
// name and of at most maxBytes. False, with the reason in error, for anything else.
bool readOwnUnsharedFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);

} // namespace KestrelApp::Platform
