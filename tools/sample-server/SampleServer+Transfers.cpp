// Answers whose body stops half-way: a short body (the connection closes early) and a stalled one
// (the connection stays open, silent, until the server stops), as a dying server or a network
// that hangs leaves them.

#include <httplib.h>

#include <algorithm>

#include "SampleServer.h"

namespace sampleserver {

void SampleServer::sendCutBody(const RouteKnob& knob, const Answer& answer, httplib::Response& res) {
    const size_t whole = answer.body.size();
    const size_t sent = static_cast<size_t>(std::clamp<long long>(*knob.bodyBytes, 0, static_cast<long long>(whole)));
    const bool stall = knob.stallBody;
    res.set_content_provider(whole, answer.contentType, [this, body = answer.body, sent, stall](size_t offset, size_t,
                                                                                                  httplib::DataSink& sink) {
        if (offset < sent) return sink.write(body.data() + offset, sent - offset);
        // Held while the client waits; ends (without the rest) when the server stops.
        if (stall) {
            while (waitUnlessStopping(200)) {
                if (!sink.is_writable()) return false;
            }
        }
        return false;
    });
}

}  // namespace sampleserver
