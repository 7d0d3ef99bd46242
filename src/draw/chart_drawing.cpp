#include "draw/chart_drawing.h"

#include "common/file_io.h"
#include "draw/drawing_fonts.h"
#include "draw/graph_drawing.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace quilvan {

namespace {

// Twice as fine as the picture's pixels, so that print is sharp.
constexpr int kPngFactor = 2;

QtMessageHandler g_previousHandler = nullptr;

// The platform's chatter on a machine without a desktop (no runtime folder
// for a display it does not use) is no news to the user; a failed picture
// is reported as such by SaveGraph.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

struct ChartDrawing::Application {
    std::array<char, 8> name{"quilvan"};
    std::array<char, 10> option{"-platform"};
    std::array<char, 10> platform{"offscreen"};
    int argc = 3;
    std::array<char*, 4> argv{name.data(), option.data(), platform.data(), nullptr};
    QGuiApplication application{argc, argv.data()};
};

ChartDrawing::ChartDrawing()
{
    if (QCoreApplication::instance() == nullptr) {
        g_previousHandler = qInstallMessageHandler(QuietHandler);
        m_application = std::make_unique<Application>();
    }
    InstallFontSubstitutions();
}

ChartDrawing::~ChartDrawing()
{
    if (m_application) {
        m_application.reset();
        qInstallMessageHandler(g_previousHandler);
    }
}

DailyGraphLook ChartDrawing::Measures(int width, int height) const
{
    return MeasuredLook(ChartLook(QSize(width, height)));
}

std::expected<void, Error> ChartDrawing::Save(const GraphPicture& picture, int width, int height,
                                              const std::string& pngPath, const std::string& svgPath) const
{
    // A program that made a QCoreApplication of its own cannot draw text.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return std::unexpected(
            Error{pngPath, 0, "cannot be drawn: the program has no graphical application"});
    const GraphLook look = ChartLook(QSize(width, height));
    // Each written as its format, whatever its name ends in (sensitivity's
    // --chart names any file).
    for (const auto& [path, bytes] : {std::pair{&pngPath, GraphPng(picture, look, kPngFactor)},
                                      std::pair{&svgPath, GraphSvg(picture, look, 1)}}) {
        if (bytes.isEmpty())
            return std::unexpected(Error{*path, 0, "cannot be saved: the picture could not be made"});
        if (auto written = WriteFileAtomically(
                *path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            !written)
            return written;
    }
    return {};
}

} // namespace quilvan
