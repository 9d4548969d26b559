// A libFuzzer target for what the help viewer takes from outside: any bytes as a help
// file, read at several topics, and any bytes as a topic's markup. Built with
// -DORVENNA_FUZZ=ON and clang; run with a copy of Base.db in the corpus folder:
//   bin/help_file_fuzz -max_total_time=300 corpus/
#include "HelpFile.h"
#include "HelpMarkup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace {

QString ScratchFile() {
    const QByteArray folder = qgetenv("TMPDIR");
    return QDir(folder.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(folder))
        .filePath(QStringLiteral("orvenna-help-fuzz-%1.db").arg(getpid()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = ScratchFile();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RenderHelpHtml(bytes.substr(0, 64), bytes);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(bytes.data(), qint64(bytes.size()));
    }
    for (const ULONG_PTR context : {10u, 30u, 60u}) {
        const THelpTopic topic = ReadHelpTopic(path, context);
        if (topic.Error == THelpError::None) {
            RenderHelpHtml(topic.Title.toStdString(), topic.Body.toStdString());
        }
    }
    return 0;
}
