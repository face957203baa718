/*
 * Holds the box's city table and computes local gravity from latitude and altitude, so a city code
 * turns into a gravity value in millionths of m/s^2. cityGravityMicro looks a code up with
 * cityByCode, then passes the city's latitude and altitude through localGravityMicro, which scales
 * and rounds localGravity. factoryGravityMicro is that same chain for kFactoryCity. The only state
 * is the constant table; nothing is cached or changed.
 */
#include "protocol/city_gravity.h"

#include <array>
#include <cmath>
#include <numbers>

namespace wire {

namespace {

// Latitude (degrees, south negative) and altitude (metres) of each city centre.
constexpr std::array<City, 121> kCities = {{
    {0, "Xiamen", 24.48, 20},
    {1, "Beijing", 39.90, 44},
    {2, "Shanghai", 31.23, 4},
    {3, "Tianjin", 39.13, 3},
    {4, "Chongqing", 29.56, 260},
    {5, "Harbin", 45.75, 142},
    {6, "Jiamusi", 46.80, 81},
    {7, "Mudanjiang", 44.58, 241},
    {8, "Qiqihar", 47.35, 146},
    {9, "Changchun", 43.88, 237},
    {10, "Jilin", 43.84, 183},
    {11, "Shenyang", 41.80, 42},
    {12, "Dalian", 38.91, 30},
    {13, "Dandong", 40.12, 15},
    {14, "Jinzhou", 41.12, 66},
    {15, "Shijiazhuang", 38.04, 81},
    {16, "Fuxin", 42.02, 144},
    {17, "Baoding", 38.87, 17},
    {18, "Tangshan", 39.63, 28},
    {19, "Zhangjiakou", 40.77, 724},
    {20, "Chengde", 40.95, 377},
    {21, "Shanhaiguan", 40.00, 10},
    {22, "Taiyuan", 37.87, 778},
    {23, "Datong", 40.09, 1067},
    {24, "Wulanliha", 41.03, 1416},
    {25, "Baotou", 40.65, 1067},
    {26, "Ulanhot", 46.08, 274},
    {27, "Hailar", 49.22, 613},
    {28, "Xi'an", 34.27, 397},
    {29, "Yan'an", 36.60, 958},
    {30, "Baoji", 34.36, 612},
    {31, "Tongguan", 34.54, 332},
    {32, "Lanzhou", 36.06, 1517},
    {33, "Xining", 36.62, 2261},
    {34, "Yinchuan", 38.49, 1111},
    {35, "Urumqi", 43.83, 918},
    {36, "Turpan", 42.95, 35},
    {37, "Hami", 42.83, 738},
    {38, "Lhasa", 29.65, 3650},
    {39, "Chengdu", 30.66, 506},
    {40, "Kunming", 25.04, 1892},
    {41, "Guiyang", 26.58, 1074},
    {42, "Nanning", 22.82, 73},
    {43, "Liuzhou", 24.33, 97},
    {44, "Zhengzhou", 34.75, 111},
    {45, "Luoyang", 34.62, 154},
    {46, "Kaifeng", 34.80, 73},
    {47, "Wuhan", 30.59, 23},
    {48, "Hankou", 30.58, 23},
    {49, "Yichang", 30.70, 131},
    {50, "Changsha", 28.23, 45},
    {51, "Hengyang", 26.89, 104},
    {52, "Guangzhou", 23.13, 11},
    {53, "Huiyang", 22.79, 20},
    {54, "Haikou", 20.03, 14},
    {55, "Nanchang", 28.68, 47},
    {56, "Jiujiang", 29.71, 32},
    {57, "Fuzhou", 26.08, 84},
    {58, "Hangzhou", 30.27, 42},
    {59, "Nanjing", 32.06, 9},
    {60, "Pukou", 32.06, 10},
    {61, "Xuzhou", 34.26, 42},
    {62, "Hefei", 31.82, 30},
    {63, "Bengbu", 32.92, 22},
    {64, "Anqing", 30.53, 20},
    {65, "Wuhu", 31.33, 15},
    {66, "Jinan", 36.65, 52},
    {67, "Qingdao", 36.07, 77},
    {68, "Dezhou", 37.43, 22},
    {69, "Mohe", 52.97, 433},
    {70, "Hohhot", 40.84, 1063},
    {71, "Yueyang", 29.36, 53},
    {72, "Wenzhou", 28.00, 7},
    {73, "Zhuzhou", 27.83, 74},
    {74, "Mianyang", 31.47, 470},
    {75, "Shenzhen", 22.54, 18},
    {76, "Zhanjiang", 21.27, 28},
    {77, "Taipei", 25.03, 9},
    {128, "Greece.Athens", 37.98, 107},
    {129, "South Africa.Cape Town", -33.92, 42},
    {130, "Netherlands.Amsterdam", 52.37, -2},
    {131, "Norway.Oslo", 59.91, 23},
    {132, "New Zealand.Auckland", -36.85, 26},
    {133, "New Zealand.Wellington", -41.29, 14},
    {134, "Denmark.Copenhagen", 55.68, 14},
    {135, "Germany.Frankfurt", 50.11, 112},
    {136, "Germany.Berlin", 52.52, 34},
    {137, "Mexico.Mexico City", 19.43, 2240},
    {138, "USA.Birmingham", 33.52, 183},
    {139, "USA.Chicago", 41.88, 181},
    {140, "USA.Los Angeles", 34.05, 71},
    {141, "USA.New York", 40.71, 10},
    {142, "USA.San Francisco", 37.77, 16},
    {143, "USA.Washington", 38.91, 22},
    {144, "Belgium.Brussels", 50.85, 58},
    {145, "Brazil.Rio de Janeiro", -22.91, 5},
    {146, "Sweden.Stockholm", 59.33, 28},
    {147, "Switzerland.Zurich", 47.37, 408},
    {148, "Scotland.Glasgow", 55.86, 40},
    {149, "Spain.Madrid", 40.42, 667},
    {150, "Singapore.Singapore", 1.35, 15},
    {151, "Argentina.Buenos Aires", -34.60, 25},
    {152, "UK.London", 51.51, 11},
    {153, "UK.Greenwich", 51.48, 46},
    {154, "Australia.Melbourne", -37.81, 31},
    {155, "Australia.Sydney", -33.87, 19},
    {156, "Italy.Milan", 45.46, 120},
    {157, "Italy.Rome", 41.90, 21},
    {158, "India.Kolkata", 22.57, 9},
    {159, "Japan.Tokyo", 35.68, 40},
    {160, "Canada.Ottawa", 45.42, 70},
    {161, "Canada.Vancouver", 49.28, 70},
    {162, "Cuba.Havana", 23.11, 59},
    {163, "Kuwait.Kuwait City", 29.38, 15},
    {164, "Cyprus.Nicosia", 35.17, 220},
    {165, "Thailand.Bangkok", 13.75, 2},
    {166, "Portugal.Lisbon", 38.72, 50},
    {167, "France.Paris", 48.86, 35},
    {168, "Finland.Helsinki", 60.17, 17},
    {169, "Philippines.Manila", 14.60, 13},
    {170, "Russia.Moscow", 55.76, 156},
}};

} // namespace

// The span views the static table, so it stays valid for the whole run; its order is row order,
// not code order.
std::span<const City> cities() {
    return kCities;
}

// Searches by code, not by row: codes 0..77 match rows 0..77 and codes 128..170 match rows
// 78..120, so any code from 78 to 127 or above 170 finds nothing and returns nullopt.
std::optional<City> cityByCode(int code) {
    for (const auto& c : kCities) {
        if (c.code == code)
            return c;
    }
    return std::nullopt;
}

// Latitude enters only through squared sines, so a southern city gets the same latitude term as
// its northern mirror; altitude lowers g linearly, and a negative altitude such as Amsterdam's -2
// m raises it slightly. At latitude 0 and altitude 0 both sine terms vanish and g is 9.780318.
double localGravity(double latitudeDeg, double altitudeM) {
    const double phi = latitudeDeg * std::numbers::pi / 180.0;
    const double s = std::sin(phi);
    const double s2 = std::sin(2 * phi);
    return 9.780318 * (1 + 0.0053024 * s * s - 0.0000058 * s2 * s2) - 0.000003085 * altitudeM;
}

// Rounds to the nearest millionth instead of truncating: the equator at sea level gives 9.780318 *
// 1e6 = 9780318. Values near 9.8 m/s^2 come to about 9.8 million, far inside the int32 range.
std::int32_t localGravityMicro(double latitudeDeg, double altitudeM) {
    return static_cast<std::int32_t>(std::lround(localGravity(latitudeDeg, altitudeM) * 1e6));
}

// Returns nullopt only for a code with no row; every listed city yields a value.
std::optional<std::int32_t> cityGravityMicro(int code) {
    const auto c = cityByCode(code);
    if (!c)
        return std::nullopt;
    return localGravityMicro(c->latitudeDeg, c->altitudeM);
}

// Code 0 is the table's first row, so the optional holds a value and the dereference reads
// Xiamen's gravity.
std::int32_t factoryGravityMicro() {
    return *cityGravityMicro(kFactoryCity);
}

} // namespace wire
