/*
 * Lists the outputs and their display modes, and answers the kit's queries about one mode. Index 0
 * is always the FireWire DV device, and a screen device follows when the application has screens,
 * with one mode for each display. UseDefault clamps the chosen device and mode, and VideoOut reads
 * them through selected(). For each query, modeDetails first uses details a caller set for that
 * device and mode, then falls back to what the device's kind gives. A device or mode that is not
 * listed yields all zeros.
 */
#include "platform/media/VideoOutComponent.h"

#include "platform/media/Iec61883Transmitter.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

bool isPalMode(const QString &mode)
{
    // Case-insensitive substring test: any mode name without "PAL" counts as NTSC.
    return mode.contains(QLatin1String("PAL"), Qt::CaseInsensitive);
}

// What a mode is, from its kind of device: DV modes by their standard, a screen mode
// by its display.
VideoOutComponent::ModeDetails detailsOfKind(const VideoOutComponent::Device &device, int mode)
{
    VideoOutComponent::ModeDetails d;
    const bool pal = isPalMode(device.modes.at(mode));
    // About 29.97 pictures a second.
    const double ntscRate = 30000.0 / 1001.0;
    switch (device.kind) {
    case VideoOutComponent::Kind::DvStream:
        d.width = 720;
        d.height = pal ? 576 : 480;
        d.refreshRate = pal ? 25.0 : ntscRate;
        // PAL and NTSC each get their own four-character code, and the pixel type repeats the
        // codec code.
        d.codecType = pal ? VideoOut_StringToOSType("dvcp") : VideoOut_StringToOSType("dvc ");
        d.pixelType = d.codecType;
        d.continuous = true;
        break;
    case VideoOutComponent::Kind::Screen: {
        // Screens are queried only in a GUI application. Otherwise the list is empty.
        const auto screens = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                 ? QGuiApplication::screens()
                                 : QList<QScreen *>();
        // When a mode index is past the current screens, for example after a display is removed,
        // width and height stay 0 and the resolution stays 72.
        if (mode < screens.size()) {
            const QScreen *screen = screens.at(mode);
            d.width = screen->size().width();
            d.height = screen->size().height();
            d.hRes = qRound(screen->logicalDotsPerInchX());
            d.vRes = qRound(screen->logicalDotsPerInchY());
            d.refreshRate = screen->refreshRate();
            // The screen's depth in bits per pixel.
            d.pixelType = screen->depth();
        }
        d.continuous = true;
        break;
    }
    }
    return d;
}

} // namespace

QString VideoOut_OSType2String(qint32 type)
{
    QString text;
    // Shifts of 24, 16, 8 and 0 take the highest byte first, so a code packed by
    // VideoOut_StringToOSType gives back its four characters in the same order.
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.append(QChar(char((quint32(type) >> shift) & 0xff)));
    }
    return text;
}

VideoOutComponent::VideoOutComponent()
{
    // Always listed, and always first, so it is device 0 on every machine.
    m_devices.push_back(
        Device{firewireName(), Kind::DvStream, {firewireNtscMode(), firewirePalMode()}, -1});
    // A device on a FireWire port takes the DV stream; without one it goes to a file or pipe.
    if (const std::vector<int> ports = media::Iec61883Transmitter::portsWithDevice();
        !ports.empty()) {
        // Only the first port that has a device is used.
        m_devices.back().firewirePort = ports.front();
    }
    Device screen{QStringLiteral("Screen"), Kind::Screen, {}, 0};
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const auto screens = QGuiApplication::screens();
        for (const QScreen *s : screens) {
            // A 1920x1080 display gives a mode named "<its name> (1920x1080)".
            screen.modes.append(QStringLiteral("%1 (%2x%3)")
                                    .arg(s->name())
                                    .arg(s->size().width())
                                    .arg(s->size().height()));
        }
    }
    // With no screens, or no GUI application, only the FireWire device is listed.
    if (!screen.modes.isEmpty()) {
        m_devices.push_back(std::move(screen));
    }
}

VideoOutComponent::VideoOutComponent(std::vector<Device> devices)
    : m_devices(std::move(devices))
{}

QString VideoOutComponent::Name(int device) const
{
    // Out of range gives an empty name.
    return device >= 0 && device < flavorcount() ? m_devices[size_t(device)].name : QString();
}

int VideoOutComponent::NumberOfModes(int device) const
{
    return device >= 0 && device < flavorcount() ? int(m_devices[size_t(device)].modes.size()) : 0;
}

QString VideoOutComponent::DisplayModeName(int device, int mode) const
{
    // NumberOfModes is 0 for an unlisted device, so this check also guards the device index.
    if (mode < 0 || mode >= NumberOfModes(device)) {
        return {};
    }
    return m_devices[size_t(device)].modes.at(mode);
}

void VideoOutComponent::UseDefault(int device, int mode)
{
    // With two devices, UseDefault(5, -1) picks device 1, mode 0. With none, it picks 0, and
    // selected() then gives nullptr.
    m_device = std::clamp(device, 0, std::max(0, flavorcount() - 1));
    m_mode = std::clamp(mode, 0, std::max(0, NumberOfModes(m_device) - 1));
}

const VideoOutComponent::Device *VideoOutComponent::selected() const
{
    return m_device < flavorcount() ? &m_devices[size_t(m_device)] : nullptr;
}

void VideoOutComponent::setModeDetails(int device, int mode, const ModeDetails &details)
{
    // A later call for the same pair replaces the earlier one. The details are used only for modes
    // that are listed.
    m_details[{device, mode}] = details;
}

VideoOutComponent::ModeDetails VideoOutComponent::modeDetails(int device, int mode) const
{
    if (mode < 0 || mode >= NumberOfModes(device)) {
        // Every field is zero, the resolution included, unlike the defaults of 72.
        return ModeDetails{0, 0, 0, 0, 0, 0, 0, 0, false};
    }
    // Details a caller set come before those of the device's kind.
    if (const auto given = m_details.find({device, mode}); given != m_details.end()) {
        return given->second;
    }
    return detailsOfKind(m_devices[size_t(device)], mode);
}

void VideoOutComponent::DisplayPixels(int device, int mode, int &width, int &height) const
{
    // Every query builds the full details again.
    const ModeDetails d = modeDetails(device, mode);
    width = d.width;
    height = d.height;
}

void VideoOutComponent::DisplayPixelsRes(int device, int mode, int &hRes, int &vRes) const
{
    const ModeDetails d = modeDetails(device, mode);
    hRes = d.hRes;
    vRes = d.vRes;
}

double VideoOutComponent::RefreshRate(int device, int mode) const
{
    return modeDetails(device, mode).refreshRate;
}

qint32 VideoOutComponent::PixelType(int device, int mode) const
{
    return modeDetails(device, mode).pixelType;
}

qint32 VideoOutComponent::DecompressorCodecType(int device, int mode) const
{
    return modeDetails(device, mode).codecType;
}

qint32 VideoOutComponent::DecompressorCodecComponent(int device, int mode) const
{
    return modeDetails(device, mode).codecComponent;
}

bool VideoOutComponent::DecompressorVideoDisplayContinuous(int device, int mode) const
{
    return modeDetails(device, mode).continuous;
}
