<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>LoadMessages</name>
    <message>
        <source>«%1»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>Не удаётся открыть %1: файл не найден</source>
        <translation>Cannot open %1: no such file</translation>
    </message>
    <message>
        <source>Нет прав на чтение файла %1</source>
        <translation>No permission to read %1</translation>
    </message>
    <message>
        <source>%1 — это папка, а не файл</source>
        <translation>%1 is a folder, not a file</translation>
    </message>
    <message>
        <source>Не удаётся прочитать файл %1</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>Файл %1 больше %2 МиБ: такого кадра не бывает</source>
        <translation>%1 is larger than %2 MiB: no frame is that large</translation>
    </message>
    <message>
        <source>Файл %1 — не изображение ни одного известного формата</source>
        <translation>%1 is not a picture of any known format</translation>
    </message>
    <message>
        <source>Файл %1 обрезан: он кончается на байте %2, внутри 54-байтового заголовка BMP</source>
        <translation>%1 is cut off: it ends at byte %2, inside the 54-byte BMP header</translation>
    </message>
    <message>
        <source>Недопустимый размер кадра в файле %1: %2</source>
        <translation>The frame in %1 has an impossible size: %2</translation>
    </message>
    <message>
        <source>Кадр в файле %1 больше допустимого: %2</source>
        <translation>The frame in %1 is larger than allowed: %2</translation>
    </message>
    <message>
        <source>Файл %1: %2 бит на пиксель не поддерживается</source>
        <translation>%1: %2 bits per pixel are not supported</translation>
    </message>
    <message>
        <source>Файл %1: сжатый BMP (метод %2) не поддерживается</source>
        <translation>%1: a compressed BMP (method %2) is not supported</translation>
    </message>
    <message>
        <source>Файл %1: BMP с палитрой из %2 цветов не поддерживается</source>
        <translation>%1: a BMP with a palette of %2 colours is not supported</translation>
    </message>
    <message>
        <source>Файл %1: пиксели начинаются с байта %2, а не с 54</source>
        <translation>%1: the pixels start at byte %2, not at 54</translation>
    </message>
    <message>
        <source>Файл %1 повреждён или обрезан: изображение не удаётся прочитать</source>
        <translation>%1 is damaged or cut off: the picture cannot be read</translation>
    </message>
    <message>
        <source>Файл %1 не удаётся показать как изображение</source>
        <translation>%1 cannot be shown as a picture</translation>
    </message>
    <message>
        <source>Не удаётся загрузить %1</source>
        <translation>Cannot load %1</translation>
    </message>
    <message>
        <source>Файл %1 пуст</source>
        <translation>The file %1 is empty</translation>
    </message>
    <message>
        <source>Файл %1 — не истинная карта: нужен PFM или PNG</source>
        <translation>The file %1 is not a ground truth: a PFM or PNG is needed</translation>
    </message>
    <message>
        <source>Файл %1 повреждён или обрезан: истинную карту не удаётся прочитать</source>
        <translation>The file %1 is damaged or cut short: the ground truth cannot be read</translation>
    </message>
    <message>
        <source>Недопустимый размер истинной карты в файле %1: %2</source>
        <translation>The ground truth in %1 has an impossible size: %2</translation>
    </message>
    <message>
        <source>Истинная карта в файле %1 больше допустимого: %2</source>
        <translation>The ground truth in %1 is larger than allowed: %2</translation>
    </message>
    <message>
        <source>Истинная карта в файле %1 размером %2, а кадры %3</source>
        <translation>The ground truth in %1 is %2, but the frames are %3</translation>
    </message>
    <message>
        <source>Масштаб истинной карты должен быть больше нуля</source>
        <translation>The ground truth&apos;s scale must be above zero</translation>
    </message>
</context>
<context>
    <name>TCloudPage</name>
    <message>
        <source>Исходный вид</source>
        <translation>Reset view</translation>
    </message>
    <message>
        <source>3D</source>
        <translation>3D</translation>
    </message>
    <message>
        <source>Трёхмерный вид недоступен: на этом экране нет OpenGL</source>
        <translation>The 3-D view is not available: this display has no OpenGL</translation>
    </message>
    <message>
        <source>Карты нет: постройте её на странице «Диспаратность», здесь появится её облако точек</source>
        <translation>No map yet: build one on the page “Disparity” and its point cloud appears here</translation>
    </message>
    <message>
        <source>Нет калибровки: откройте сцену или положите calib.txt рядом с левым кадром</source>
        <translation>No calibration: open a scene, or put calib.txt beside the left frame</translation>
    </message>
    <message>
        <source>В карте нет ни одной точки с глубиной</source>
        <translation>The map has no point with a depth</translation>
    </message>
    <message>
        <source>Точек: %1, в %2. Тяните, чтобы вращать; колесо приближает; правая кнопка или Shift сдвигает</source>
        <translation>Points: %1, in %2. Drag to orbit; the wheel zooms; the right button or Shift pans</translation>
    </message>
    <message>
        <source>В калибровке нет геометрии (cam0, doffs, baseline), только диапазон: точек в пространстве не получить</source>
        <translation>The calibration has no geometry (cam0, doffs, baseline), only a range: no points in space can be made</translation>
    </message>
</context>
<context>
    <name>TDisparityPage</name>
    <message>
        <source>Диспаратность</source>
        <translation>Disparity</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Загрузите до </source>
        <translation>Load up to </translation>
    </message>
    <message>
        <source>Щёлкните для прицеливания</source>
        <translation>Click to aim</translation>
    </message>
    <message>
        <source>Стереопара</source>
        <translation>Stereo pair</translation>
    </message>
    <message>
        <source>Загрузить</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Загрузите левый кадр</source>
        <translation>Load the left frame</translation>
    </message>
    <message>
        <source>Загрузите правый кадр</source>
        <translation>Load the right frame</translation>
    </message>
    <message>
        <source>Задать размер окрестности</source>
        <translation>Size of the neighbourhood</translation>
    </message>
    <message>
        <source>Изучение алгоритма &quot;Тенвик&quot;</source>
        <translation>Studying the &quot;Tenvik&quot; algorithm</translation>
    </message>
    <message>
        <source>Изображения (%1)</source>
        <translation>Pictures (%1)</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Нужны два кадра, левый и правый</source>
        <translation>Two frames are needed, the left and the right one</translation>
    </message>
    <message>
        <source>Кадры разного размера: %1 — %2 x %3, %4 — %5 x %6</source>
        <translation>The frames differ in size: %1 is %2 x %3, %4 is %5 x %6</translation>
    </message>
</context>
<context>
    <name>TPictureMenu</name>
    <message>
        <source>не удалось записать %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Сохранить как PNG…</source>
        <translation>Save as PNG…</translation>
    </message>
    <message>
        <source>Сохранить как SVG…</source>
        <translation>Save as SVG…</translation>
    </message>
</context>
<context>
    <name>WorkerJob</name>
    <message>
        <source>не хватило памяти</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>неизвестный сбой</source>
        <translation>an unknown failure</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::CauseLegendModel</name>
    <message>
        <source>причина</source>
        <translation>cause</translation>
    </message>
    <message>
        <source>пикс.</source>
        <translation>px</translation>
    </message>
    <message>
        <source>% плохих</source>
        <translation>% of bad</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::MapBuilder</name>
    <message>
        <source>Карта строится только по кадрам одного размера: левый %1 x %2, правый %3 x %4</source>
        <translation>A map needs two frames of one size: left %1 x %2, right %3 x %4</translation>
    </message>
    <message>
        <source>Карта строится…</source>
        <translation>Building the map…</translation>
    </message>
    <message>
        <source>Построение отменено</source>
        <translation>Build cancelled</translation>
    </message>
    <message>
        <source>Построение отменено: кадры или параметры изменились</source>
        <translation>Build cancelled: the frames or the parameters changed</translation>
    </message>
    <message>
        <source>Карта не построена: %1</source>
        <translation>No map built: %1</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::MapDisplay</name>
    <message>
        <source>Карта %1 построена: r %2, d %3..%4</source>
        <translation>Map %1 built: r %2, d %3..%4</translation>
    </message>
    <message>
        <source>Карта устарела: кадры или параметры изменились</source>
        <translation>Map out of date: the frames or the parameters changed</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Z, %1</source>
        <translation>Z, %1</translation>
    </message>
    <message>
        <source>d, пикс.</source>
        <translation>d, px</translation>
    </message>
    <message>
        <source>Кадры сменились после построения: постройте карту заново, чтобы прицелиться по ней</source>
        <translation>The frames changed after the build: build the map again to aim from it</translation>
    </message>
    <message>
        <source>  Z: в калибровке нет геометрии</source>
        <translation>  Z: the calibration has no geometry</translation>
    </message>
    <message>
        <source>причина: %1</source>
        <translation>cause: %1</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::MapExports</name>
    <message>
        <source>Карта ещё не построена</source>
        <translation>No map has been built yet</translation>
    </message>
    <message>
        <source>16-битный PNG не хранит отрицательных диспаратностей</source>
        <translation>A 16-bit PNG holds no negative disparities</translation>
    </message>
    <message>
        <source>16-битный PNG, как в KITTI, хранит диспаратности до 255.99, а диапазон карты доходит до %1</source>
        <translation>A 16-bit PNG, as in KITTI, holds disparities up to 255.99, and the map&apos;s range reaches %1</translation>
    </message>
    <message>
        <source>Нет калибровки: откройте сцену или положите calib.txt рядом с левым кадром</source>
        <translation>No calibration: open a scene, or put calib.txt beside the left frame</translation>
    </message>
    <message>
        <source>Кадры сменились после построения: постройте карту заново</source>
        <translation>The frames changed after the build: build the map again</translation>
    </message>
    <message>
        <source>В калибровке нет геометрии (cam0, doffs, baseline), только диапазон: точек в пространстве не получить</source>
        <translation>The calibration has no geometry (cam0, doffs, baseline), only a range: no points in space can be made</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::MapPanel</name>
    <message>
        <source>Построить карту</source>
        <translation>Build the map</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Истинная карта…</source>
        <translation>Ground truth…</translation>
    </message>
    <message>
        <source>масштаб</source>
        <translation>scale</translation>
    </message>
    <message>
        <source>Сохранить карту…</source>
        <translation>Save the map…</translation>
    </message>
    <message>
        <source>вписать</source>
        <translation>fit</translation>
    </message>
    <message>
        <source>Карта не построена</source>
        <translation>No map built</translation>
    </message>
    <message>
        <source>авто</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>Истинные карты (*.pfm *.png)</source>
        <translation>Ground truth (*.pfm *.png)</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>16-битный PNG, как в KITTI (*.png)</source>
        <translation>16-bit PNG, as in KITTI (*.png)</translation>
    </message>
    <message>
        <source>Цветная картинка (*.png)</source>
        <translation>Colour picture (*.png)</translation>
    </message>
    <message>
        <source>Облако точек…</source>
        <translation>Point cloud…</translation>
    </message>
    <message>
        <source>Оценка
Истинная карта
Ошибка
Глубина
Причины ошибок
Разрежение</source>
        <translation>Estimate
Ground truth
Error
Depth
Error causes
Sparsification</translation>
    </message>
    <message>
        <source>Прогоны
Области</source>
        <translation>Runs
Regions</translation>
    </message>
    <message>
        <source>Щелчок показывает прогон; Ctrl+щелчок рисует его кривые на графике разрежения</source>
        <translation>A click shows the run; Ctrl+click draws its curves on the sparsification plot</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::MatchOptionsPanel</name>
    <message>
        <source>d от</source>
        <translation>d from</translation>
    </message>
    <message>
        <source>до</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Уникальность, %</source>
        <translation>Uniqueness, %</translation>
    </message>
    <message>
        <source>Проверка Л-П, пикс.</source>
        <translation>L-R check, px</translation>
    </message>
    <message>
        <source>Субпиксели</source>
        <translation>Subpixel</translation>
    </message>
    <message>
        <source>радиус</source>
        <translation>radius</translation>
    </message>
    <message>
        <source>стоимость</source>
        <translation>cost</translation>
    </message>
    <message>
        <source>агрегация</source>
        <translation>aggregation</translation>
    </message>
    <message>
        <source>Живое обновление</source>
        <translation>Live update</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::RectifyPanel</name>
    <message>
        <source>Ректифицировать…</source>
        <translation>Rectify…</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Сохранить сцену…</source>
        <translation>Save scene…</translation>
    </message>
    <message>
        <source>Ректификация не удалась: %1</source>
        <translation>Rectification failed: %1</translation>
    </message>
    <message>
        <source>Ректификация</source>
        <translation>Rectification</translation>
    </message>
    <message>
        <source>Сначала загрузите оба кадра</source>
        <translation>Load both frames first</translation>
    </message>
    <message>
        <source>Левый кадр %1 x %2, а правый %3 x %4: ректифицировать можно кадры одного размера</source>
        <translation>The left frame is %1 x %2 but the right one %3 x %4: only frames of one size can be rectified</translation>
    </message>
    <message>
        <source>Ректификация по калибровке стенда…</source>
        <translation>Rectifying by the rig&apos;s calibration…</translation>
    </message>
    <message>
        <source>Ректификация по совпадениям кадров…</source>
        <translation>Rectifying by the frames&apos; matches…</translation>
    </message>
    <message>
        <source>Ректификация отменена</source>
        <translation>Rectification cancelled</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку: %1</source>
        <translation>Could not make a temporary folder: %1</translation>
    </message>
    <message>
        <source>диспаратности 0..%1</source>
        <translation>disparities 0..%1</translation>
    </message>
    <message>
        <source>Ректифицировано по калибровке стенда и открыто как сцена: %1, глубина есть</source>
        <translation>Rectified by the rig&apos;s calibration and opened as a scene: %1, with depth</translation>
    </message>
    <message>
        <source>Ректифицировано по совпадениям и открыто как сцена: %1; без калибровки глубины нет</source>
        <translation>Rectified by matches and opened as a scene: %1; without a calibration there is no depth</translation>
    </message>
    <message>
        <source>Ректификация отменена: загружены другие кадры</source>
        <translation>Rectification cancelled: other frames were loaded</translation>
    </message>
    <message>
        <source>В папке %1 уже есть %2: выберите пустую или новую папку</source>
        <translation>The folder %1 already holds %2: choose an empty or a new folder</translation>
    </message>
    <message>
        <source>Сцена сохранена в %1</source>
        <translation>Scene saved in %1</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::RegionsDisplay</name>
    <message>
        <source>плотность, %</source>
        <translation>density, %</translation>
    </message>
    <message>
        <source>прогон %1 %2</source>
        <translation>run %1 %2</translation>
    </message>
    <message>
        <source>прогон %1</source>
        <translation>run %1</translation>
    </message>
    <message>
        <source>прогон %1 optimal</source>
        <translation>run %1 optimal</translation>
    </message>
    <message>
        <source>оптимальная</source>
        <translation>optimal</translation>
    </message>
    <message>
        <source>Карта не построена</source>
        <translation>No map built</translation>
    </message>
    <message>
        <source>Нужна истинная карта размера карты</source>
        <translation>Needs a ground truth of the map's size</translation>
    </message>
    <message>
        <source>Области считаются…</source>
        <translation>Counting the regions…</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::RegionsModel</name>
    <message>
        <source>область</source>
        <translation>region</translation>
    </message>
    <message>
        <source>пикс.</source>
        <translation>px</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::RowStudyPanel</name>
    <message>
        <source>Лучшее совпадение (Ctrl+M)</source>
        <translation>Best match (Ctrl+M)</translation>
    </message>
    <message>
        <source>S считается…</source>
        <translation>S is being computed…</translation>
    </message>
    <message>
        <source>S / %1 (пути)</source>
        <translation>S / %1 (paths)</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::RunsModel</name>
    <message>
        <source>стоимость</source>
        <translation>cost</translation>
    </message>
    <message>
        <source>агрегация</source>
        <translation>aggregation</translation>
    </message>
    <message>
        <source>проверки</source>
        <translation>checks</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>stereoprobe::app::ScenePanel</name>
    <message>
        <source>Открыть сцену…</source>
        <translation>Open scene…</translation>
    </message>
    <message>
        <source>Проверка…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>нет текстуры для проверки</source>
        <translation>no texture to check with</translation>
    </message>
    <message>
        <source>пара ректифицирована</source>
        <translation>the pair is rectified</translation>
    </message>
    <message>
        <source>строки смещены примерно на %1</source>
        <translation>the rows are off by about %1</translation>
    </message>
    <message>
        <source>dy: медиана %1, среднее |dy| %2, |dy| ≥ 1 у %3 % из %4 точек</source>
        <translation>dy: median %1, mean |dy| %2, |dy| ≥ 1 at %3 % of %4 points</translation>
    </message>
    <message>
        <source>; dyavg калибровки %1</source>
        <translation>; calibration dyavg %1</translation>
    </message>
    <message>
        <source>Калибровка…</source>
        <translation>Calibration…</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Калибровка %1 дана для кадров %2 x %3, а кадры %4 x %5</source>
        <translation>The calibration %1 is for frames of %2 x %3, and the frames are %4 x %5</translation>
    </message>
    <message>
        <source>Проверка не удалась: %1</source>
        <translation>The check failed: %1</translation>
    </message>
    <message>
        <source>Калибровка %1: ndisp %2 не подходит: %3</source>
        <translation>Calibration %1: ndisp %2 cannot be used: %3</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Калибровка (*.txt *.yml *.yaml *.xml)</source>
        <translation>Calibration (*.txt *.yml *.yaml *.xml)</translation>
    </message>
    <message>
        <source>Проверить, лежат ли точки левого кадра на тех же строках правого</source>
        <translation>Check whether the points of the left frame lie on the same rows of the right one</translation>
    </message>
    <message>
        <source>Калибровка стенда прочитана: «Ректифицировать…» выпрямит кадры по ней</source>
        <translation>Rig calibration read: “Rectify…” will rectify the frames by it</translation>
    </message>
</context>
<context>
    <name>stereoprobe::names</name>
    <message>
        <source>SAD (как в таблице)</source>
        <translation>SAD (as in the table)</translation>
    </message>
    <message>
        <source>Census</source>
        <translation>Census</translation>
    </message>
    <message>
        <source>Окно</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>окно</source>
        <translation>window</translation>
    </message>
    <message>
        <source>SGM, 4 пути</source>
        <translation>SGM, 4 paths</translation>
    </message>
    <message>
        <source>SGM, 8 путей</source>
        <translation>SGM, 8 paths</translation>
    </message>
    <message>
        <source>Дыры: плохие</source>
        <translation>Holes: bad</translation>
    </message>
    <message>
        <source>Дыры: не считать</source>
        <translation>Holes: not counted</translation>
    </message>
    <message>
        <source>Дыры: заполнить</source>
        <translation>Holes: filled</translation>
    </message>
    <message>
        <source>все известные</source>
        <translation>all known</translation>
    </message>
    <message>
        <source>видимые обеим камерам</source>
        <translation>seen by both cameras</translation>
    </message>
    <message>
        <source>в окклюзии</source>
        <translation>occluded</translation>
    </message>
    <message>
        <source>без текстуры</source>
        <translation>texture-less</translation>
    </message>
    <message>
        <source>у края глубины</source>
        <translation>near a depth edge</translation>
    </message>
    <message>
        <source>окклюзия</source>
        <translation>occlusion</translation>
    </message>
    <message>
        <source>край глубины</source>
        <translation>depth edge</translation>
    </message>
    <message>
        <source>нет текстуры</source>
        <translation>no texture</translation>
    </message>
    <message>
        <source>неоднозначность</source>
        <translation>ambiguity</translation>
    </message>
    <message>
        <source>другое</source>
        <translation>other</translation>
    </message>
    <message>
        <source>Отношение пиков</source>
        <translation>Peak ratio</translation>
    </message>
    <message>
        <source>Стоимость</source>
        <translation>Cost</translation>
    </message>
    <message>
        <source>Кривизна</source>
        <translation>Curvature</translation>
    </message>
    <message>
        <source>дыра</source>
        <translation>hole</translation>
    </message>
</context>
<context>
    <name>stereoprobe::rectify::names</name>
    <message>
        <source>совпадений</source>
        <translation>matches</translation>
    </message>
    <message>
        <source>из них согласных</source>
        <translation>inliers</translation>
    </message>
    <message>
        <source>медиана |dy|</source>
        <translation>median |dy|</translation>
    </message>
    <message>
        <source>90-й процентиль |dy|</source>
        <translation>90th percentile |dy|</translation>
    </message>
    <message>
        <source>наибольший |dy|</source>
        <translation>largest |dy|</translation>
    </message>
    <message>
        <source>средний |dy|</source>
        <translation>mean |dy|</translation>
    </message>
    <message>
        <source>наименьшая диспаратность</source>
        <translation>least disparity</translation>
    </message>
    <message>
        <source>наибольшая диспаратность</source>
        <translation>largest disparity</translation>
    </message>
    <message>
        <source>угол левого кадра</source>
        <translation>left frame&apos;s angle</translation>
    </message>
    <message>
        <source>соотношение сторон левого кадра</source>
        <translation>left frame&apos;s aspect ratio</translation>
    </message>
    <message>
        <source>угол правого кадра</source>
        <translation>right frame&apos;s angle</translation>
    </message>
    <message>
        <source>соотношение сторон правого кадра</source>
        <translation>right frame&apos;s aspect ratio</translation>
    </message>
</context>
</TS>
