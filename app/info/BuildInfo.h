#pragma once

#include <QString>

// Texts fixed when the program is built. The commit texts are read from git at every build (not
// only when the build is configured); a source folder that is not a git checkout gives
// unknownCommit instead.
namespace BuildInfo {

// "1.4.99.1741": the version the application object is given as well.
QString version();
// "1741", the last component of the version.
QString buildNumber();
// The commit identifier of the source: 40 lower-case hexadecimal digits.
QString commitHash();
// The commit date in git's default form, "Sat Mar 14 10:20:30 2026 +0100".
QString commitDate();

// What commitHash and commitDate say when the source was no git checkout.
QString unknownCommit();

} // namespace BuildInfo
