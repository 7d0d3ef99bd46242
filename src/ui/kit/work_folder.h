#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace quilvan {

// The folder of this program's engine files (datain.n1c, dataout.n1c, daily.csv),
// claimed with a lock file for as long as the program runs, so that two
// programs never read each other's engine output. In a build tree (default.in
// beside the program) it is the program's folder; installed, the program's
// folder is never written and the folder is the user's data folder
// (~/.local/share/quilvan, then .../quilvan/2, 3, ... while another program
// holds the first).
class WorkFolder {
public:
    // The folder for a program whose own files lie in programFolder.
    static std::shared_ptr<WorkFolder> Claim(const QString& programFolder);

    const QString& Path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quilvan
