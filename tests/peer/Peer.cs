// The save records as the game's .NET build declares them, plus a small driver that lets the
// tests move records through the platform's own binary formatter in both directions.
//   DuelGame.exe write OUT < fields   writes an AccountData built from key=value lines
//   DuelGame.exe read IN              prints the record read from IN as key=value lines
//   DuelGame.exe buy IN OUT KIND...   reads IN, buys each upgrade with coins as the game does
//                                     (level x 50 + 100 coins, then one level more), writes OUT
// Field lines: Level=1 ... SavedLevel=null | SavedLevel.SkinId=2 ... SavedLevel.Variety=null |
// SavedLevel.Variety.LegArmor=true ... Upgrades=Health:0,Damage:3 (in the map's order).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public enum UpgradeType { Health = 0, Damage = 1 }

[Serializable]
public class Variety
{
    public bool LegArmor;
    public bool ChestArmor;
    public bool HeadArmor;
    public bool LeftBarrel;
    public bool MiddleBarrel;
    public bool RightBarrel;
}

[Serializable]
public class Level
{
    public int SkinId;
    public int Health;
    public int Damage;
    public Variety Variety;
}

[Serializable]
public class AccountData
{
    public int Level;
    public int Currency;
    public int Lost;
    public int Skin;
    public int Rank;
    public bool Vibrate;
    public bool Sound;
    public int RewardLevel;
    public Level SavedLevel;
    public Dictionary<UpgradeType, int> Upgrades = new Dictionary<UpgradeType, int>();
}

public static class Peer
{
    static string B(bool b) { return b ? "true" : "false"; }

    static void Print(AccountData a, TextWriter o)
    {
        o.WriteLine("Level=" + a.Level);
        o.WriteLine("Currency=" + a.Currency);
        o.WriteLine("Lost=" + a.Lost);
        o.WriteLine("Skin=" + a.Skin);
        o.WriteLine("Rank=" + a.Rank);
        o.WriteLine("Vibrate=" + B(a.Vibrate));
        o.WriteLine("Sound=" + B(a.Sound));
        o.WriteLine("RewardLevel=" + a.RewardLevel);
        if (a.SavedLevel == null) {
            o.WriteLine("SavedLevel=null");
        } else {
            Level l = a.SavedLevel;
            o.WriteLine("SavedLevel.SkinId=" + l.SkinId);
            o.WriteLine("SavedLevel.Health=" + l.Health);
            o.WriteLine("SavedLevel.Damage=" + l.Damage);
            if (l.Variety == null) {
                o.WriteLine("SavedLevel.Variety=null");
            } else {
                Variety v = l.Variety;
                o.WriteLine("SavedLevel.Variety.LegArmor=" + B(v.LegArmor));
                o.WriteLine("SavedLevel.Variety.ChestArmor=" + B(v.ChestArmor));
                o.WriteLine("SavedLevel.Variety.HeadArmor=" + B(v.HeadArmor));
                o.WriteLine("SavedLevel.Variety.LeftBarrel=" + B(v.LeftBarrel));
                o.WriteLine("SavedLevel.Variety.MiddleBarrel=" + B(v.MiddleBarrel));
                o.WriteLine("SavedLevel.Variety.RightBarrel=" + B(v.RightBarrel));
            }
        }
        if (a.Upgrades == null) {
            o.WriteLine("Upgrades=null");
        } else {
            var parts = new List<string>();
            foreach (var kv in a.Upgrades) parts.Add(kv.Key + ":" + kv.Value);
            o.WriteLine("Upgrades=" + string.Join(",", parts));
        }
    }

    static AccountData Parse(TextReader input)
    {
        var a = new AccountData();
        string line;
        while ((line = input.ReadLine()) != null) {
            line = line.Trim();
            if (line.Length == 0) continue;
            int eq = line.IndexOf('=');
            string k = line.Substring(0, eq), v = line.Substring(eq + 1);
            if (k.StartsWith("SavedLevel") && v != "null" && a.SavedLevel == null) a.SavedLevel = new Level();
            if (k.StartsWith("SavedLevel.Variety.") && a.SavedLevel.Variety == null) a.SavedLevel.Variety = new Variety();
            switch (k) {
            case "Level": a.Level = int.Parse(v); break;
            case "Currency": a.Currency = int.Parse(v); break;
            case "Lost": a.Lost = int.Parse(v); break;
            case "Skin": a.Skin = int.Parse(v); break;
            case "Rank": a.Rank = int.Parse(v); break;
            case "Vibrate": a.Vibrate = v == "true"; break;
            case "Sound": a.Sound = v == "true"; break;
            case "RewardLevel": a.RewardLevel = int.Parse(v); break;
            case "SavedLevel": a.SavedLevel = null; break;
            case "SavedLevel.SkinId": a.SavedLevel.SkinId = int.Parse(v); break;
            case "SavedLevel.Health": a.SavedLevel.Health = int.Parse(v); break;
            case "SavedLevel.Damage": a.SavedLevel.Damage = int.Parse(v); break;
            case "SavedLevel.Variety": a.SavedLevel.Variety = null; break;
            case "SavedLevel.Variety.LegArmor": a.SavedLevel.Variety.LegArmor = v == "true"; break;
            case "SavedLevel.Variety.ChestArmor": a.SavedLevel.Variety.ChestArmor = v == "true"; break;
            case "SavedLevel.Variety.HeadArmor": a.SavedLevel.Variety.HeadArmor = v == "true"; break;
            case "SavedLevel.Variety.LeftBarrel": a.SavedLevel.Variety.LeftBarrel = v == "true"; break;
            case "SavedLevel.Variety.MiddleBarrel": a.SavedLevel.Variety.MiddleBarrel = v == "true"; break;
            case "SavedLevel.Variety.RightBarrel": a.SavedLevel.Variety.RightBarrel = v == "true"; break;
            case "Upgrades":
                a.Upgrades = new Dictionary<UpgradeType, int>();
                foreach (string p in v.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries)) {
                    string[] kv = p.Split(':');
                    a.Upgrades.Add((UpgradeType)Enum.Parse(typeof(UpgradeType), kv[0]), int.Parse(kv[1]));
                }
                break;
            default: throw new ArgumentException("unknown field " + k);
            }
        }
        return a;
    }

    static object RoundTrip(BinaryFormatter formatter, object root)
    {
        var m = new MemoryStream(512);
        formatter.Serialize(m, root);
        m.Position = 0;
        return formatter.Deserialize(m);
    }

    public static int Main(string[] args)
    {
        try {
            if (args.Length == 2 && args[0] == "write") {
                AccountData a = Parse(Console.In);
                using (var f = File.Create(args[1])) new BinaryFormatter().Serialize(f, a);
                return 0;
            }
            if (args.Length == 2 && args[0] == "read") {
                object root;
                using (var f = File.OpenRead(args[1])) root = new BinaryFormatter().Deserialize(f);
                var a = root as AccountData;
                if (a == null) { Console.Error.WriteLine("root is " + root.GetType()); return 2; }
                var o = new StringWriter();
                Print(a, o);
                Console.Out.Write(o.ToString());
                return 0;
            }
            if (args.Length >= 3 && args[0] == "buy") {
                AccountData a;
                using (var f = File.OpenRead(args[1])) a = (AccountData)new BinaryFormatter().Deserialize(f);
                for (int i = 3; i < args.Length; ++i) {
                    var kind = (UpgradeType)Enum.Parse(typeof(UpgradeType), args[i]);
                    a.Currency -= a.Upgrades[kind] * 50 + 100;
                    a.Upgrades[kind] += 1;
                }
                using (var f = File.Create(args[2])) new BinaryFormatter().Serialize(f, a);
                return 0;
            }
            if (args.Length == 3 && args[0] == "bench") {
                // Encode plus decode of the record in IN, N times in memory; prints nanoseconds per round.
                object root;
                using (var f = File.OpenRead(args[1])) root = new BinaryFormatter().Deserialize(f);
                int n = int.Parse(args[2]);
                var formatter = new BinaryFormatter();
                for (int i = 0; i < n / 10 + 1; ++i) RoundTrip(formatter, root);  // warm-up
                var watch = System.Diagnostics.Stopwatch.StartNew();
                for (int i = 0; i < n; ++i) RoundTrip(formatter, root);
                watch.Stop();
                double ns = watch.Elapsed.TotalMilliseconds * 1e6 / n;
                Console.Out.WriteLine(ns.ToString(System.Globalization.CultureInfo.InvariantCulture));
                return 0;
            }
            Console.Error.WriteLine("usage: DuelGame.exe write OUT < fields | read IN | buy IN OUT KIND... | bench IN N");
            return 64;
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }
}
