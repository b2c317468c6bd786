/*
 * Builds the advice for an error by matching its subject against the running program's file list,
 * then joining the file's purpose to its host folder. The program is read from programState() at
 * each call.
 */
#include "window/program_files.h"

#include <QDir>
#include <QtGlobal>

#include <filesystem>

#include "core/program_state.h"
#include "files/translator.h"
#include "forms/drive.h"
#include "forms/error.h"
#include "forms_help.h"

namespace forms {

QString fileUseText(FileUse use)
{
    switch (use) {
    case FileUse::Backdrop: return translated(help::backdrop);
    case FileUse::Subject: return translated(help::subject);
    case FileUse::Grid: return translated(help::grid);
    }
    // A value not cased above gives empty text.
    return {};
}

// The first match wins, and the pointer is into program.files, so it lasts only as long as that
// list.
const ProgramFile* fileNamedIn(const Program& program, const std::string& subject)
{
    for (const ProgramFile& file : program.files) {
        const std::string_view path = file.path;
        // A bare prefix is not enough: "x:\b.bmp2" must not match "x:\b.bmp". The path has to end
        // the subject or be followed by " (" or ":".
        if (subject.starts_with(path)
            && (subject.size() == path.size() || subject.compare(path.size(), 2, " (") == 0
                || subject[path.size()] == ':'))
            return &file;
    }
    return nullptr;
}

QString adviceFor(const RuntimeError& error)
{
    const Program* running = programState().program;
    const ProgramFile* file = running ? fileNamedIn(*running, error.subject()) : nullptr;
    if (!file)
        return {};
    std::filesystem::path folder;
    // Advice is an extra to an error already being reported, so a path that cannot be mapped to
    // the host yields none instead of a second error.
    try {
        folder = hostPath(file->path).parent_path();
    } catch (const RuntimeError&) {
        return {};
    }
    const QString path = QString::fromUtf8(file->path.data(), qsizetype(file->path.size()));
    const QString where = QDir::toNativeSeparators(QString::fromStdString(folder.string()));
    const bool missing =
        error.code() == ErrorCode::FileNotFound || error.code() == ErrorCode::PathNotFound;
    // Both values go in through one arg() call, so a "%1" inside the path is not itself replaced.
    const QString what = translated(QT_TRANSLATE_NOOP("forms", "%1 is %2.")).arg(path, fileUseText(file->use));
    return what + "\n"
           + (missing ? translated(QT_TRANSLATE_NOOP("forms", "Put it in the folder\n%1"))
                      : translated(QT_TRANSLATE_NOOP("forms", "Replace it in the folder\n%1")))
                 .arg(where);
}

}  // namespace forms
