/*
 * Builds the movie layer's state, hands download notices to the panel's hook or merges them while
 * the panel's own call runs, and remakes the key pair whenever the key setting changes.
 */
#include "movie/movie_state.h"

#include "movie/qt_movie_writer.h"

namespace vistrel {

Movie_State::Movie_State(TimeSource& time_source, Window& window_in)
    : Media_State(time_source, window_in),
      movie_writer(std::make_unique<QT_Movie_Writer>(qt_writer)) {
    RSA_init(RSA_Var, watermark_key);
}

void Movie_Backup_Panel(Movie_State& e, const Backup_Panel_Notice& notice) {
    if (Backup_Panel_Kept* kept = e.backup_panel_kept) {
        // The latest percent replaces the kept one while ended sticks: 40, then 55, then a bare
        // ended merge into 55 and ended.
        if (notice.percent) kept->notice.percent = notice.percent;
        kept->notice.ended = kept->notice.ended || notice.ended;
        kept->any = true;
        return;
    }
    const Movie_Hooks& h = e.movie_hooks;
    if (h.backup_panel != nullptr) h.backup_panel(h.context, notice);
}

void Set_Watermark_Key(Movie_State& e, const Watermark_Key& key) {
    e.watermark_key = key;
    RSA_init(e.RSA_Var, key);
}

}  // namespace vistrel
