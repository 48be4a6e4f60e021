// The house rule that keeps the user's files safe: files and folders are created, replaced, renamed, moved,
// copied and deleted in the file layer under src/platform/ and nowhere else, so a fix there covers every caller.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QString SourceDir = QStringLiteral(TESSELA_FIXTURES_DIR "/../../src");

// The calls that work on files by name. A QSettings object saves itself through Qt's save file when it is
// changed, so none is used outside the layer (its INI files are read and written by platform/IniFile).
const char* const ByNameCalls[] = {
    R"(\bQFile::(rename|copy|remove|link|moveToTrash)\b)",
    R"(\bQDir::(remove|rename|mkpath|mkdir|rmdir|rmpath|removeRecursively)\b)",
    R"(\.\s*(mkpath|mkdir|rmdir|rmpath|removeRecursively|moveToTrash)\s*\()",
    R"(\bQSaveFile\b)",
    R"(\bQSettings\b)",
    // The system's own calls by name, which follow a link at every element of the path (the layer works through
    // renameat2, unlinkat, mkdirat and openat in folders it opened). Containers drop elements with std::erase_if.
    R"((^|[^\w.>:])(rename|unlink|rmdir|mkdir|symlink|creat|mkfifo|mkstemp|mkdtemp)\s*\()",
    R"(((^|\W)::|\bstd::)(rename|unlink|rmdir|mkdir|remove|link|symlink|creat|mkfifo|mkstemp|mkdtemp)\s*\()",
    R"(\bstd::filesystem::(remove|remove_all|rename|copy|copy_file|create_directory|create_directories)\b)",
    R"(\bfs::(remove|remove_all|rename|copy|copy_file|create_directory|create_directories)\b)",
    // Qt's temporary files and folders create user files by name in a folder that is not opened.
    R"(\bQTemporary(File|Dir)\b)",
};

struct Exception
{
    const char* file;    // below src/
    const char* pattern; // what it may use
    const char* reason;
};

// Each exception with its reason.
const Exception Allowed[] = {
    {"local_folders/CommonShell.cpp", "moveToTrash",
     "deleting to the desktop's trash: the trash folder and its info files are the desktop's, written by Qt as "
     "the freedesktop trash rules say"},
};

bool allowed(const QString& file, const QString& text)
{
    for (const Exception& exception : Allowed) {
        if (file == QLatin1String(exception.file) && text.contains(QLatin1String(exception.pattern)))
            return true;
    }
    return false;
}

// The source without its comments, line for line.
QStringList codeLines(const QByteArray& source)
{
    QStringList lines;
    bool inBlock = false;
    for (QString line : QString::fromUtf8(source).split(QLatin1Char('\n'))) {
        QString code;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (inBlock) {
                if (line.mid(i, 2) == QLatin1String("*/")) {
                    inBlock = false;
                    ++i;
                }
                continue;
            }
            if (line.mid(i, 2) == QLatin1String("//"))
                break;
            if (line.mid(i, 2) == QLatin1String("/*")) {
                inBlock = true;
                ++i;
                continue;
            }
            code += line[i];
        }
        lines.append(code);
    }
    return lines;
}

} // namespace

TEST(FileLayerRule, NoFileIsWorkedOnByNameOutsideThePlatformLayer)
{
    std::vector<QRegularExpression> calls;
    for (const char* pattern : ByNameCalls)
        calls.emplace_back(QString::fromLatin1(pattern));
    // A QFile or QDir object renamed, copied or removed through: found by the names such objects are declared with.
    const QRegularExpression declared(QStringLiteral(R"(\b(QFile|QDir)\s+(\w+)\s*[({;])"));

    QStringList found;
    int files = 0;
    QDirIterator it(SourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = QDir(SourceDir).relativeFilePath(path);
        if (file.startsWith(QLatin1String("platform/")))
            continue;
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = codeLines(source.readAll());
        std::vector<QRegularExpression> objects;
        for (const QString& line : lines) {
            for (auto match = declared.globalMatch(line); match.hasNext();) {
                const QString name = match.next().captured(2);
                objects.emplace_back(QStringLiteral(R"(\b%1\s*\.\s*(rename|copy|remove|link|removeRecursively)\s*\()")
                                         .arg(QRegularExpression::escape(name)));
            }
        }
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            bool hit =
                std::any_of(calls.cbegin(), calls.cend(), [&](const auto& re) { return re.match(line).hasMatch(); });
            hit = hit || std::any_of(objects.cbegin(), objects.cend(),
                                     [&](const auto& re) { return re.match(line).hasMatch(); });
            if (hit && !allowed(file, line))
                found.append(QStringLiteral("%1:%2: %3").arg(file).arg(n + 1).arg(line.trimmed()));
        }
    }
    EXPECT_GT(files, 100) << "the source folder was not found: " << SourceDir.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "files worked on by name outside src/platform/ (use the file layer):\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}
