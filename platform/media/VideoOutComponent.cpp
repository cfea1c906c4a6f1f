#include "platform/media/VideoOutComponent.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <dlfcn.h>

namespace {

// DeckLink cards are driven through Blackmagic's driver library; without it there is no card.
int deckLinkCardCount()
{
    void *library = dlopen("libDeckLinkAPI.so", RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        return 0;
    }
    dlclose(library);
    // The driver is present; the cards themselves are listed by the output when it opens.
    return 1;
}

} // namespace

VideoOutComponent::VideoOutComponent()
{
    m_devices.push_back(
        Device{firewireName(), Kind::DvStream, {firewireNtscMode(), firewirePalMode()}, 0});
    Device screen{QStringLiteral("Screen"), Kind::Screen, {}, 0};
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const auto screens = QGuiApplication::screens();
        for (const QScreen *s : screens) {
            screen.modes.append(QStringLiteral("%1 (%2x%3)")
                                    .arg(s->name())
                                    .arg(s->size().width())
                                    .arg(s->size().height()));
        }
    }
    if (!screen.modes.isEmpty()) {
        m_devices.push_back(std::move(screen));
    }
    const int cards = deckLinkCardCount();
    for (int card = 0; card < cards; ++card) {
        m_devices.push_back(Device{QStringLiteral("DeckLink %1").arg(card + 1),
                                   Kind::DeckLink,
                                   {QStringLiteral("NTSC"), QStringLiteral("PAL")},
                                   card});
    }
}

VideoOutComponent::VideoOutComponent(std::vector<Device> devices)
    : m_devices(std::move(devices))
{}

QString VideoOutComponent::Name(int device) const
{
    return device >= 0 && device < flavorcount() ? m_devices[size_t(device)].name : QString();
}

int VideoOutComponent::NumberOfModes(int device) const
{
    return device >= 0 && device < flavorcount() ? int(m_devices[size_t(device)].modes.size()) : 0;
}

QString VideoOutComponent::DisplayModeName(int device, int mode) const
{
    if (mode < 0 || mode >= NumberOfModes(device)) {
        return {};
    }
    return m_devices[size_t(device)].modes.at(mode);
}

void VideoOutComponent::UseDefault(int device, int mode)
{
    m_device = std::clamp(device, 0, std::max(0, flavorcount() - 1));
    m_mode = std::clamp(mode, 0, std::max(0, NumberOfModes(m_device) - 1));
}

const VideoOutComponent::Device *VideoOutComponent::selected() const
{
    return m_device < flavorcount() ? &m_devices[size_t(m_device)] : nullptr;
}
