/*
 * Gives a peripheral the output channel of a job and takes it away again. openFor prefers a
 * channel the document start already carries, which is only borrowed; otherwise it opens one,
 * which the peripheral owns and the command merely refers to, and release undoes that pairing.
 */
#include "GJobChannel.h"

#include "GCommandRef.h"
#include "GDocumentStart.h"
#include "GOutputChannel.h"
#include "GPeripheral.h"
#include "GProviderRegistry.h"

std::int16_t GJobChannel::openFor(GPeripheral& peripheral, GDocumentStart* command)
{
    peripheral.dropOutputChannel();
    if (!command)
        return noChannel;
    if (GOutputChannel* lent = command->outputChannel()) {
        peripheral.setOutputChannel(lent, GPeripheral::ChannelOwnership::borrowed);
        return 0;
    }
    GOutputChannel* channel =
        GProviderRegistry::instance().openChannel(command->session(), command->outputName(), 0);
    if (!channel)
        return noChannel;
    if (!channel->isOpen()) {
        delete channel;
        return noChannel;
    }
    command->setOutputChannel(channel);
    peripheral.setOutputChannel(channel, GPeripheral::ChannelOwnership::owned);
    const std::uint16_t started = channel->startJob(command->documentName(), 0);
    if (started == 0)
        return 0;
    // A failed start on a channel that is still open leaves it in place and passes the code on.
    if (!channel->isOpen()) {
        // Nothing can reach this target: no later stage may write to it.
        (void)command->takeOutputChannel();
        peripheral.dropOutputChannel();
        return noChannel;
    }
    return static_cast<std::int16_t>(started);
}

void GJobChannel::release(GPeripheral& peripheral, GCommandRef& documentStart)
{
    if (GOutputChannel* channel = peripheral.outputChannel(); channel && peripheral.ownsOutputChannel()) {
        auto* start = dynamic_cast<GDocumentStart*>(documentStart.get());
        // The command gives up its pointer before the peripheral drops the channel it owns; a
        // different channel in the command stays there.
        if (start && start->outputChannel() == channel)
            (void)start->takeOutputChannel();
    }
    documentStart.release();
    peripheral.dropOutputChannel();
}
