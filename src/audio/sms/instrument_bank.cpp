/*
 * Keeps instruments in a map keyed by program number. Insertion replaces any instrument already
 * stored, and lookup answers a pointer into the map or nullptr.
 */
#include "audio/sms/instrument_bank.h"

#include <utility>

namespace sms_audio {

void InstrumentBank::insert(std::uint8_t program, Instrument instrument) {
    instruments_.insert_or_assign(program, std::move(instrument));
}

const Instrument* InstrumentBank::get(std::uint8_t program) const {
    const auto it = instruments_.find(program);
    return it == instruments_.end() ? nullptr : &it->second;
}

} // namespace sms_audio
