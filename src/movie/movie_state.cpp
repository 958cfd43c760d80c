#include "movie/movie_state.h"

#include "movie/qt_movie_writer.h"

namespace vistrel {

Movie_State::Movie_State(TimeSource& time_source, Window& window_in)
    : Media_State(time_source, window_in),
      movie_writer(std::make_unique<QT_Movie_Writer>(qt_writer)) {
    RSA_init(RSA_Var, watermark_key);
}

void Set_Watermark_Key(Movie_State& e, const Watermark_Key& key) {
    e.watermark_key = key;
    RSA_init(e.RSA_Var, key);
}

}  // namespace vistrel
