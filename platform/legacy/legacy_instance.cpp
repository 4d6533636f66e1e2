// The instance calls of the legacy interface: start, stop, archive log and
// the server debug command, each on the engine session of the area's
// service context (engine/instance_sql.h does the work).
#include <cstring>
#include <string>
#include <vector>

#include "engine/diag.h"
#include "engine/instance_sql.h"
#include "platform/legacy/legacy_internal.h"
#include "platform/zdx/zdx_internal.h"

using namespace zlegacy;

namespace {

// The engine session the area works on, or null with the area's error set.
zeng::Session* sessionOfArea(LegacyHostArea* a) {
    // A null area cannot hold an error, so the callers answer kNotLoggedOn themselves. In the
    // other cases they return lastCode, which the raise below has just set.
    if (a == nullptr) return nullptr;
    auto* svc = zdxi::as<ZDXSvcCtx>(a->svc, ZDX_HTYPE_SVCCTX);
    if (!a->connected || svc == nullptr || svc->session == nullptr || !svc->session->engine) {
        raise(a, kNotLoggedOn, "ZDL-01012: not logged on");
        return nullptr;
    }
    // The pointer is borrowed: the service context's session keeps ownership of the engine
    // session.
    return svc->session->engine.get();
}

// The engine's answer as the area's last error: its records one a line.
int32_t answered(LegacyHostArea* a, int rc, const zeng::Diag& d) {
    // Success with information also counts as success. Its records are dropped, and the last error
    // keeps its earlier value.
    if (rc == zeng::kOk || rc == zeng::kSuccessWithInfo) return 0;
    // A failure without records still needs a code other than 0, or the caller would take it for
    // success.
    if (d.records.empty()) return raise(a, 600, "ZDL-00600: internal error code, arguments: [instance call]");
    std::string text;
    for (const auto& r : d.records) {
        if (!text.empty()) text += "\n";
        text += zeng::formatRecord(r);
    }
    // The code is that of the first record, while the text holds all of them.
    return raise(a, d.records.front().code, text);
}

}  // namespace

extern "C" {

int32_t legacyStartup(LegacyHostArea* hda, const char* parameterFile, uint32_t flags, LegacyStartupCallback callback,
                      void* argument) {
    zeng::Session* s = sessionOfArea(hda);
    if (s == nullptr) return hda != nullptr ? hda->lastCode : kNotLoggedOn;
    std::vector<std::string> lines;
    zeng::Diag d;
    int rc = zeng::startInstance(*s, parameterFile != nullptr ? parameterFile : "", (flags & LEGACY_START_RESTRICT) != 0,
                                 (flags & LEGACY_START_FORCE) != 0, lines, d);
    // The lines are passed on before the result is examined, so a start that fails still shows
    // what it reported. They arrive together after startInstance returns, and each text pointer is
    // good only during its callback.
    if (callback != nullptr)
        for (const auto& line : lines) callback(argument, line.c_str());
    return answered(hda, rc, d);
}

int32_t legacyShutdown(LegacyHostArea* hda, uint32_t mode) {
    zeng::Session* s = sessionOfArea(hda);
    if (s == nullptr) return hda != nullptr ? hda->lastCode : kNotLoggedOn;
    zeng::Diag d;
    // The Diag goes to answered by reference, so the records written by stopInstance are there
    // when answered reads them.
    return answered(hda, zeng::stopInstance(*s, mode, d), d);
}

int32_t legacyArchiveLog(LegacyHostArea* hda, uint32_t mode, uint32_t sequence, const char* destination,
                         uint32_t destinationLength, char* buffer, uint32_t bufferSize, uint16_t* resultLength,
                         uint32_t* value1, uint32_t* value2, uint32_t* value3, uint32_t* flag1, uint32_t* flag2) {
    zeng::Session* s = sessionOfArea(hda);
    if (s == nullptr) return hda != nullptr ? hda->lastCode : kNotLoggedOn;
    // The destination is taken by its length, so it needs no NUL at the end.
    std::string dest = destination != nullptr ? std::string(destination, destinationLength) : std::string();
    zeng::ArchiveReport report;
    zeng::Diag d;
    int rc = zeng::archiveLogCall(*s, mode, sequence, dest, report, d);
    if (rc != zeng::kOk) return answered(hda, rc, d);
    if (buffer != nullptr && bufferSize > 0) {
        // A 10-byte destination fits a 10-byte buffer exactly and gets no NUL, while an 11-byte
        // buffer has room for one. Callers should go by resultLength, which is the number of bytes
        // copied, capped at 65535, and not the full length of a destination that was cut.
        size_t n = report.destination.size() < bufferSize ? report.destination.size() : bufferSize;
        std::memcpy(buffer, report.destination.data(), n);
        if (n < bufferSize) buffer[n] = '\0';
        if (resultLength != nullptr) *resultLength = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    } else if (resultLength != nullptr) {
        *resultLength = 0;
    }
    // The outputs are written only after the engine returned kOk, and each pointer may be null.
    if (value1 != nullptr) *value1 = report.archived;
    if (value2 != nullptr) *value2 = report.current;
    if (value3 != nullptr) *value3 = report.oldestOnline;
    if (flag1 != nullptr) *flag1 = report.automatic ? 1 : 0;
    if (flag2 != nullptr) *flag2 = report.archiveMode ? 1 : 0;
    return 0;
}

int32_t legacyServerDebug(LegacyHostArea* hda, const char* text, uint32_t length, uint32_t wordCount,
                          const uint32_t* starts, const uint64_t* lengths, LegacyDebugCallback callback,
                          void* record) {
    zeng::Session* s = sessionOfArea(hda);
    if (s == nullptr) return hda != nullptr ? hda->lastCode : kNotLoggedOn;
    if (text == nullptr || (wordCount > 0 && (starts == nullptr || lengths == nullptr)))
        return raise(hda, 21560, "ZDL-21560: argument debug request is null, invalid, or out of range");
    std::vector<std::string> words;
    for (uint32_t i = 0; i < wordCount; ++i) {
        // The start is checked first so that the subtraction cannot wrap. Comparing with the rest
        // also avoids adding a 64-bit length that could overflow. With a length of 10 and a start
        // of 8, a word may have at most 2 bytes.
        if (starts[i] > length || lengths[i] > length - starts[i])
            return raise(hda, 21560, "ZDL-21560: argument debug word is null, invalid, or out of range");
        // The words are copied and all of them checked before debugCall, so one bad word means
        // that no part of the command is run.
        words.emplace_back(text + starts[i], static_cast<size_t>(lengths[i]));
    }
    std::vector<std::string> reply;
    zeng::Diag d;
    int rc = zeng::debugCall(*s, words, reply, d);
    if (rc != zeng::kOk) return answered(hda, rc, d);
    // The pieces belong to the local reply, so a callback that wants to keep the text must copy
    // it.
    if (callback != nullptr)
        for (const auto& piece : reply) callback(record, piece.data(), static_cast<uint32_t>(piece.size()));
    return 0;
}

}  // extern "C"
