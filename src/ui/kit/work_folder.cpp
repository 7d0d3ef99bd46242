#include "kit/work_folder.h"

#include "kit/qt_text.h"

#include "common/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quilvan {

namespace {

constexpr int kUserFolders = 32;

bool IsBuildTree(const QString& programFolder)
{
    return ResourceFolder(PathFromQt(programFolder)) == PathFromQt(programFolder) &&
           QFileInfo::exists(programFolder + QStringLiteral("/default.in"));
}

} // namespace

std::shared_ptr<WorkFolder> WorkFolder::Claim(const QString& programFolder)
{
    QStringList candidates;
    if (IsBuildTree(programFolder) && QFileInfo(programFolder).isWritable())
        candidates << programFolder;
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quilvan");
    candidates << user;
    for (int k = 2; k <= kUserFolders; ++k)
        candidates << user + QStringLiteral("/") + QString::number(k);
    auto folder = std::make_shared<WorkFolder>();
    for (const QString& candidate : candidates) {
        if (!QDir().mkpath(candidate))
            continue;
        auto lock = std::make_unique<QLockFile>(candidate + QStringLiteral("/quilvan.lock"));
        // A lock whose program has died is taken over at once.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            folder->m_path = candidate;
            folder->m_lock = std::move(lock);
            return folder;
        }
    }
    // Nowhere to claim: the first candidate, where the engine's own failure
    // to write then names the folder.
    folder->m_path = candidates.front();
    return folder;
}

} // namespace quilvan
