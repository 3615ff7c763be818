/*
 * Raises and clears two stall alarms from the times of the last valid reply and the last block
 * taken. Check raises them; Accepted and BlockTaken clear them. Set reports only a change, so
 * repeated checks do not repeat an alarm. Until Start sets both times, Check does nothing.
 */
#include "dnc/stall_watch.h"

namespace ncferry::dnc {

std::string_view StallText(Stall kind) {
    return kind == Stall::Silent ? kSilentText : kNotTakingText;
}

StallWatch::StallWatch(StallSettings settings, std::function<void(Stall, bool)> changed,
                       std::function<std::int64_t()> nowMs)
    : settings_(settings), changed_(std::move(changed)), now_(std::move(nowMs)) {}

void StallWatch::Start() {
    lastReply_ = lastTaken_ = now_();
    started_ = true;
}

void StallWatch::Set(Stall kind, bool& flag, bool raised) {
    if (flag == raised) return;
    flag = raised;
    if (changed_) changed_(kind, raised);
}

void StallWatch::Accepted() {
    lastReply_ = now_();
    Set(Stall::Silent, silent_, false);
    // A reply leaves lastTaken_ alone, so with the silence cleared this may raise NotTaking at
    // once.
    Check();
}

void StallWatch::BlockTaken() {
    lastReply_ = lastTaken_ = now_();
    // Blocks flow again: whatever was raised clears.
    Set(Stall::Silent, silent_, false);
    Set(Stall::NotTaking, notTaking_, false);
}

void StallWatch::Check() {
    if (!started_) return;
    const std::int64_t now = now_();
    if (settings_.silentAfterMs > 0 && now - lastReply_ >= settings_.silentAfterMs) {
        Set(Stall::Silent, silent_, true);
    }
    // Not raised during a silence, though one raised earlier stays until a block is taken.
    if (settings_.idleAfterMs > 0 && now - lastTaken_ >= settings_.idleAfterMs && !silent_) {
        Set(Stall::NotTaking, notTaking_, true);
    }
}

}  // namespace ncferry::dnc
